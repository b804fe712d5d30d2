// The file system of this process: its arguments, environment and working
// directory handed to LinuxFileSystem.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/DosErrors.h"
#include "platform/LinuxFileSystem.h"

extern char** environ;

namespace qn {

namespace {

std::string workingDirectory() {
    std::string buffer(256, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            throw RunFailure{DosError::PathNotFound, "start", "",
                             "the working directory cannot be read: " + hostErrorText(errno)};
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

Environment processEnvironment() {
    Environment environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        // The first entry of a name is the one that counts.
        environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

}  // namespace

std::unique_ptr<FileSystem> openProcessFileSystem(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return std::make_unique<LinuxFileSystem>(std::move(arguments), processEnvironment(), workingDirectory());
}

}  // namespace qn

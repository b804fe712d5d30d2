#pragma once
// LinuxFileSystem built in-process on test folders: drive C: mapped to a
// TestTree, the working directory given as a folder below it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/LinuxFileSystem.h"
#include "support/TestTree.h"

namespace qn::test {

inline std::unique_ptr<LinuxFileSystem> openFileSystem(const TestTree& c, const std::string& cwd = "",
                                                       Environment environment = {},
                                                       std::vector<std::string> arguments = {}) {
    environment.emplace("QN_DRIVE_C", c.root().string());
    return std::make_unique<LinuxFileSystem>(std::move(arguments), std::move(environment), (c.root() / cwd).string());
}

// The error number an operation records with trapping on; trapping is off after.
inline int trappedError(FileSystem& fs, const std::function<void()>& operation) {
    fs.setErrorTrapping(qn::ErrorTrapping::On);
    operation();
    const int error = fs.lastError();
    fs.setErrorTrapping(qn::ErrorTrapping::Off);
    return error;
}

// The RunFailure an untrapped operation throws; a failure when none comes.
inline RunFailure failureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RunFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no RunFailure was thrown";
    return {};
}

// Every name findFirst/findNext hands out for a spec, in order.
inline std::vector<std::string> searchAll(FileSystem& fs, const std::string& spec) {
    std::vector<std::string> names;
    for (std::string name = fs.findFirst(spec); !name.empty(); name = fs.findNext()) names.push_back(name);
    return names;
}

inline mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

}  // namespace qn::test

#include "app/HelpAndVersion.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "cli/HelpScreen.h"

namespace qn {

namespace {

std::string helpText() { return helpPagesText("\n"); }

std::string versionText() { return bannerTitle() + "\n"; }

struct Convention {
    std::string_view word;
    std::string (*text)();
};

constexpr std::array<Convention, 2> Conventions{{
    {"--help", helpText},
    {"--version", versionText},
}};

}  // namespace

std::optional<std::string> conventionText(std::string_view word) {
    for (const Convention& convention : Conventions) {
        if (convention.word == word) return convention.text();
    }
    return std::nullopt;
}

std::optional<int> answerConvention(int argc, char** argv, std::FILE* out) {
    if (argc != 2) return std::nullopt;
    std::optional<std::string> text = conventionText(argv[1]);
    if (!text) return std::nullopt;

    errno = 0;
    bool written = std::fwrite(text->data(), 1, text->size(), out) == text->size();
    written = std::fflush(out) == 0 && written;
    if (written) return 0;
    // A full disk or closed pipe must not pass for a text that was delivered.
    const int error = errno;
    std::fprintf(stderr, "qn: write error%s%s\n", error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
    return 1;
}

}  // namespace qn

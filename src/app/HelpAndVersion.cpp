/*
 * Answers a lone convention word with a text and an exit status, ahead of the normal run.
 * answerConvention checks the argument count and does the writing, while conventionText looks the
 * word up in a table whose function pointers build the text only for the word that matched. The
 * help text is the shared help pages followed by the system notes; the version text comes from the
 * banner title. An empty optional tells the caller to go on with the normal run.
 */
#include "app/HelpAndVersion.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "cli/HelpScreen.h"

namespace qn {

namespace {

// What the DOS pages cannot say: how this system maps drives, feeds keys and
// reports the end of a run. Kept within 80 columns.
constexpr std::array<std::string_view, 16> SystemNotes{{
    "On this system:",
    "  Drives:   C: is the host's /; QN_DRIVE_X=/abs/folder maps drive X (C: too).",
    "  Quoting:  quote every file-spec holding * ? or \\ for the shell, and write",
    "            / for the separator (an unquoted ( is a shell error):",
    "            qn '*.BAK' 'C:\\TMP\\*.TMP' /SEC",
    "  Keys:     answers are single keys read from the terminal, never from",
    "            standard input, even with the output redirected; Ctrl-C does",
    "            not stop a run: answer Q. Use NOQuery in scripts.",
    "  SECure:   a file whose overwrite cannot reach every copy (copy-on-write,",
    "            hard links, journal, ...) is left alone: \"*Not secured: why*\".",
    "  Exit:     0 the run ended (also after Q, \"no matches found.\" or help);",
    "            1 command line rejected, a file not secured or still there;",
    "            255 a file-system failure, or a key needed and no terminal;",
    "            129 or 143 ended by SIGHUP or SIGTERM.",
    "",
    "See qn(1) for the whole manual.",
}};

// helpPagesText ends its last line too, so the first note starts on a line of its own.
std::string helpText() {
    std::string text = helpPagesText("\n");
    for (std::string_view line : SystemNotes) {
        text += line;
        text += '\n';
    }
    return text;
}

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

// The comparison is exact: "--Help" or "--help=x" gives nothing.
std::optional<std::string> conventionText(std::string_view word) {
    for (const Convention& convention : Conventions) {
        if (convention.word == word) return convention.text();
    }
    return std::nullopt;
}

std::optional<int> answerConvention(int argc, char** argv, std::FILE* out) {
    // argc counts the program name, so 2 means one argument; "qn --help x" goes on to the normal
    // run.
    if (argc != 2) return std::nullopt;
    std::optional<std::string> text = conventionText(argv[1]);
    if (!text) return std::nullopt;

    // Cleared so that a value left by an earlier call is not reported as the cause.
    errno = 0;
    bool written = std::fwrite(text->data(), 1, text->size(), out) == text->size();
    // fflush stands first so that it runs even after a short write. Buffered text may meet a full
    // disk only here.
    written = std::fflush(out) == 0 && written;
    if (written) return 0;
    // A full disk or closed pipe must not pass for a text that was delivered.
    const int error = errno;
    // With errno still 0 the colon and the reason are both left out.
    std::fprintf(stderr, "qn: write error%s%s\n", error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
    return 1;
}

}  // namespace qn

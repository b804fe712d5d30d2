// Installing QN like a Linux tool: "cmake --install", the Debian package from
// cpack, and the manual page, which must render cleanly and agree with the
// help screen and the README.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/HelpScreen.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace fs = std::filesystem;

namespace {

using qn::test::QnResult;
using qn::test::QnRun;
using qn::test::readWholeFile;
using qn::test::TestTree;

const fs::path SourceDir = QN_SOURCE_DIR;
const fs::path BuildDir = QN_BUILD_DIR;
const fs::path ManPage = SourceDir / "docs" / "qn.1";

std::string hostPath() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
}

// Empty when the program is not installed on this machine.
fs::path findProgram(const std::string& name) {
    std::stringstream dirs(hostPath());
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        const fs::path candidate = fs::path(dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

QnResult runTool(const fs::path& program, const std::vector<std::string>& args,
                 std::map<std::string, std::string> env = {}, const fs::path& cwd = {}) {
    QnRun run;
    run.program = program.string();
    run.args = args;
    env.emplace("PATH", hostPath());
    env.emplace("LC_ALL", "C.UTF-8");
    run.env = env;
    run.cwd = cwd;
    run.timeoutSeconds = 240;
    return runQn(run);
}

std::string expectedVersion() { return "Quarn  v" + std::string(qn::VersionText) + "\n"; }

// The installed program is a working eraser, not only a version printer.
void expectInstalledProgramWorks(const fs::path& qn) {
    const QnResult version = runTool(qn, {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, expectedVersion());

    TestTree work;
    work.writeFile("OLD.BAK", "old data");
    work.writeFile("KEEP.TXT", "kept");
    const QnResult erase = runTool(qn, {"*.BAK", "/NOQ", "SEC"}, qn::test::driveEnv(work.root()), work.root());
    EXPECT_EQ(erase.status, 0) << erase.out << erase.err;
    EXPECT_FALSE(work.exists("OLD.BAK"));
    EXPECT_EQ(work.readFile("KEEP.TXT"), "kept");
    EXPECT_NE(erase.out.find("secured/erased."), std::string::npos) << erase.out;
}

std::string gunzip(const fs::path& file) {
    const fs::path gzip = findProgram("gzip");
    if (gzip.empty()) {
        ADD_FAILURE() << "gzip not installed";
        return {};
    }
    const QnResult r = runTool(gzip, {"-dc", file.string()});
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
    return r.out;
}

// The files a Debian user expects besides the program, under an installed
// prefix such as usr/.
void expectInstalledDocuments(const fs::path& prefix) {
    EXPECT_EQ(gunzip(prefix / "share/man/man1/qn.1.gz"), readWholeFile(ManPage));
    EXPECT_FALSE(fs::exists(prefix / "share/man/man1/qn.1")) << "the page is installed gzipped only";
    EXPECT_EQ(readWholeFile(prefix / "share/doc/qn/copyright"), readWholeFile(SourceDir / "packaging/copyright"));
    EXPECT_EQ(gunzip(prefix / "share/doc/qn/changelog.Debian.gz"),
              readWholeFile(SourceDir / "packaging/changelog.Debian"));
}

// "ELF 64-bit LSB pie executable, ..., stripped" or "..., not stripped".
void expectStripped(const fs::path& program) {
    const fs::path file = findProgram("file");
    if (file.empty()) {
        ADD_FAILURE() << "file not installed";
        return;
    }
    const QnResult r = runTool(file, {"-b", program.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("ELF"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", stripped"), std::string::npos) << r.out;
}

// The lines of the fenced sh block that follows a README heading.
std::vector<std::string> readmeCommands(const std::string& heading) {
    const std::string readme = readWholeFile(SourceDir / "README.md");
    std::stringstream lines(readme.substr(std::min(readme.find("\n" + heading + "\n"), readme.size())));
    std::vector<std::string> commands;
    bool inBlock = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("```", 0) == 0) {
            if (inBlock) break;
            inBlock = true;
        } else if (inBlock && !line.empty()) {
            commands.push_back(line);
        }
    }
    return commands;
}

// The README's install commands, exactly as printed, in a copy of the
// source tree: an optimised, stripped program, the documents beside it, no
// tests built, and a package that lintian finds clean.
TEST(Install, TheReadmeCommandsInstallAStrippedOptimisedProgram) {
    if (findProgram("cmake").empty() || findProgram("cpack").empty()) GTEST_SKIP() << "cmake or cpack not installed";
    const std::vector<std::string> commands = readmeCommands("## Installing");
    ASSERT_EQ(commands.size(), 3u) << "the README's install block changed";

    TestTree source;
    for (const fs::directory_entry& e : fs::directory_iterator(SourceDir)) {
        const std::string name = e.path().filename().string();
        if (name == ".git" || name.rfind("build", 0) == 0) continue;
        fs::copy(e.path(), source.root() / name, fs::copy_options::recursive);
    }
    TestTree dest;
    std::string script = "set -euo pipefail\n";
    for (const std::string& command : commands) script += command + "\n";
    const QnResult r = runTool("/bin/bash", {"-c", script}, {{"DESTDIR", dest.root().string()}}, source.root());
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    const fs::path build = source.root() / "build-release";
    const std::string cache = readWholeFile(build / "CMakeCache.txt");
    EXPECT_NE(cache.find("\nCMAKE_BUILD_TYPE:STRING=Release\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(build / "tests")) << "the install build built the tests";

    const fs::path prefix = dest.root() / "usr/local";
    const fs::path qn = prefix / "bin/qn";
    ASSERT_TRUE(fs::is_regular_file(qn));
    expectStripped(qn);
    std::cout << "installed qn: " << fs::file_size(qn) << " bytes\n";
    expectInstalledDocuments(prefix);
    expectInstalledProgramWorks(qn);

    const fs::path deb = build / ("qn_" + std::string(qn::VersionText) + "-1_amd64.deb");
    EXPECT_TRUE(fs::is_regular_file(deb)) << "the README names the package file " << deb.filename();
}

std::string debField(const fs::path& dpkgDeb, const fs::path& deb, const std::string& field) {
    const QnResult r = runTool(dpkgDeb, {"--field", deb.string(), field});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string value = r.out;
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    return value;
}

// Only the tags lintian shows by default count: errors (E:) and warnings (W:).
void expectLintianClean(const fs::path& deb) {
    const fs::path lintian = findProgram("lintian");
    if (lintian.empty()) {
        std::cout << "lintian not installed: the package was not checked by it\n";
        return;
    }
    const QnResult r = runTool(lintian, {"--fail-on", "error,warning", deb.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::stringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.rfind("E:", 0) == 0 || line.rfind("W:", 0) == 0) << line;
    }
}

TEST(Install, DebianPackageInstallsIntoATemporaryRootAndRuns) {
    const fs::path cpack = findProgram("cpack");
    const fs::path dpkgDeb = findProgram("dpkg-deb");
    if (cpack.empty() || dpkgDeb.empty()) GTEST_SKIP() << "cpack or dpkg-deb not installed";
    if (!fs::exists(BuildDir / "CPackConfig.cmake")) GTEST_SKIP() << "build directory has no CPack configuration";

    // The package and cpack's staging go to a folder of the test's own.
    TestTree out;
    const QnResult built =
        runTool(cpack, {"-G", "DEB", "--config", (BuildDir / "CPackConfig.cmake").string(), "-B", out.root().string()});
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    std::vector<fs::path> debs;
    for (const fs::directory_entry& e : fs::directory_iterator(out.root())) {
        if (e.path().extension() == ".deb") debs.push_back(e.path());
    }
    ASSERT_EQ(debs.size(), 1u) << built.out;
    const fs::path deb = debs.front();

    const std::string version = debField(dpkgDeb, deb, "Version");
    EXPECT_EQ(version, std::string(qn::VersionText) + "-1");
    EXPECT_EQ(debField(dpkgDeb, deb, "Package"), "qn");
    EXPECT_EQ(debField(dpkgDeb, deb, "Section"), "utils");
    EXPECT_NE(debField(dpkgDeb, deb, "Maintainer"), "");
    EXPECT_NE(debField(dpkgDeb, deb, "Depends").find("libc6"), std::string::npos);
    EXPECT_NE(debField(dpkgDeb, deb, "Description").find("file eraser"), std::string::npos);
    expectLintianClean(deb);

    // dpkg -x needs no root and leaves the machine's package database alone.
    TestTree root;
    const fs::path dpkg = findProgram("dpkg");
    const QnResult unpacked = dpkg.empty() ? runTool(dpkgDeb, {"-x", deb.string(), root.root().string()})
                                           : runTool(dpkg, {"-x", deb.string(), root.root().string()});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;

    const fs::path qn = root.root() / "usr" / "bin" / "qn";
    ASSERT_TRUE(fs::is_regular_file(qn));
    expectStripped(qn);
    expectInstalledDocuments(root.root() / "usr");
    // The newest changelog entry is this package's version.
    const std::string changelog = gunzip(root.root() / "usr/share/doc/qn/changelog.Debian.gz");
    EXPECT_EQ(changelog.rfind("qn (" + version + ") ", 0), 0u) << changelog.substr(0, changelog.find('\n'));
    expectInstalledProgramWorks(qn);
}

// ---- the dependency installer ------------------------------------------------

struct InstallerCase {
    std::string name;
    bool tmuxMissing;        // dpkg-query reports tmux as not installed
    int lockedTries;         // per subcommand, the first calls answered "Could not get lock"
    std::string otherError;  // when set, every apt-get call fails with it
    bool succeeds;
    std::string expectedCalls;  // apt-get's subcommands, one a line
};

// The installer against stand-ins for apt-get and dpkg-query: it installs
// only what is missing, waits out a held lock, and gives up at once on any
// other failure.
TEST(DependencyInstaller, InstallsOnlyWhatIsMissingAndWaitsForAHeldLock) {
    if (geteuid() != 0) GTEST_SKIP() << "the installer only calls apt-get as root";
    const std::vector<InstallerCase> cases = {
        {"everything present", false, 0, "", true, ""},
        {"one missing, lists and dpkg locked once each", true, 1, "", true, "update\nupdate\ninstall\ninstall\n"},
        {"one missing, another failure", true, 0, "E: Unable to fetch some archives", false, "update\n"},
    };
    for (const InstallerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestTree stubs;
        stubs.writeFile(
            "apt-get",
            "#!/bin/bash\n"
            "dir=$(dirname \"$0\")\n"
            "for a; do [[ $a == update || $a == install ]] && sub=$a; done\n"
            "echo \"$sub\" >>\"$dir/calls\"\n"
            "[[ $sub == install ]] && echo \"${@: -1}\" >\"$dir/installed\"\n"
            "if [[ -n $OTHER_ERROR ]]; then echo \"$OTHER_ERROR\" >&2; exit 100; fi\n"
            "if (($(grep -cx \"$sub\" \"$dir/calls\") <= LOCKED_TRIES)); then\n"
            "  echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)' >&2\n"
            "  exit 100\n"
            "fi\n");
        stubs.writeFile("dpkg-query",
                        "#!/bin/bash\n"
                        "[[ -n \"$TMUX_MISSING\" && \"${@: -1}\" == tmux ]] && exit 1\n"
                        "exec /usr/bin/dpkg-query \"$@\"\n");
        stubs.writeFile("calls", "");
        for (const char* stub : {"apt-get", "dpkg-query"}) fs::permissions(stubs / stub, fs::perms::owner_all);

        const QnResult r = runTool("/bin/bash", {(SourceDir / "scripts/install-deps.sh").string()},
                                   {{"PATH", stubs.root().string() + ":" + hostPath()},
                                    {"TMUX_MISSING", c.tmuxMissing ? "1" : ""},
                                    {"LOCKED_TRIES", std::to_string(c.lockedTries)},
                                    {"OTHER_ERROR", c.otherError},
                                    {"QN_APT_LOCK_WAIT", "60"}});
        if (c.succeeds) {
            EXPECT_EQ(r.status, 0) << r.err;
        } else {
            EXPECT_NE(r.status, 0) << r.err;
            EXPECT_NE(r.err.find(c.otherError), std::string::npos) << r.err;
        }
        EXPECT_EQ(stubs.readFile("calls"), c.expectedCalls);
        if (c.succeeds && c.tmuxMissing) {
            EXPECT_EQ(stubs.readFile("installed"), "tmux\n");
        }
    }
}

// ---- the manual page ---------------------------------------------------------

struct Renderer {
    std::string program;
    std::vector<std::string> args;  // the page's path follows
};

TEST(ManualPage, RendersWithoutWarnings) {
    const std::vector<Renderer> renderers = {
        {"groff", {"-man", "-Tutf8", "-wall", "-z"}},
        {"man", {"--warnings=all", "-l"}},
        {"mandoc", {"-Tlint", "-Wwarning"}},
    };
    int ran = 0;
    for (const Renderer& renderer : renderers) {
        const fs::path program = findProgram(renderer.program);
        if (program.empty()) continue;
        std::vector<std::string> args = renderer.args;
        args.push_back(ManPage.string());
        const QnResult r = runTool(program, args, {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}});
        EXPECT_EQ(r.status, 0) << renderer.program << ": " << r.err;
        EXPECT_EQ(r.err, "") << renderer.program;
        ++ran;
    }
    if (ran == 0) GTEST_SKIP() << "none of groff, man, mandoc installed";
}

// The page as a reader sees it, when groff is there to render it.
std::string renderedPage() {
    const fs::path groff = findProgram("groff");
    if (groff.empty()) return {};
    const QnResult r = runTool(groff, {"-man", "-Tascii", "-P-c", "-rLL=200n", ManPage.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // Bold and underline are written as overstrikes: keep the letters only.
    std::string text;
    for (char c : r.out) {
        if (c == '\b') {
            if (!text.empty()) text.pop_back();
        } else {
            text += c;
        }
    }
    return text;
}

TEST(ManualPage, CoversWhatAUserNeeds) {
    const std::string text = renderedPage();
    if (text.empty()) GTEST_SKIP() << "groff not installed";
    const std::vector<std::string> topics = {
        "SYNOPSIS",
        "FILE-SPECS AND SEPARATORS",
        "OPTIONS",
        "ENVIRONMENT",
        "QUOTING FOR THE SHELL",
        "EXIT STATUS",
        "EXAMPLES",
        "CAVEATS",
        "WHEN A FILE IS SECURED",
        "QN_DRIVE_X",
        "--help",
        "--version",
        "*Not secured:",
        "copy-on-write",
        "shared blocks",
        "in journal",
        "other links",
        "solid-state drives",
        "backups",
        "255",
        "Quarn  v" + std::string(qn::VersionText),
    };
    for (const std::string& topic : topics) EXPECT_NE(text.find(topic), std::string::npos) << topic;
}

// ---- agreement with the help screen and the README ---------------------------

struct HelpOption {
    std::string name;  // as the help screen spells it, "QUEry" or "?"
    bool isDefault;    // marked with an asterisk
};

std::vector<std::string> wordsOf(const std::string& text) {
    std::stringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// "QUEry", "NOQuery": three capitals, then small letters.
bool isOptionName(const std::string& word) {
    if (word.size() < 4) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if ((i < 3) != (std::isupper(c) != 0) || std::isalpha(c) == 0) return false;
    }
    return true;
}

// A help line whose text before "=" holds a capital is an option row (the
// syntax rows of page 1 hold none): "NAME [or NAME] [*] = meaning". Gives
// nothing for other lines, and an empty list for an option row not understood.
std::optional<std::vector<HelpOption>> readOptionRow(const std::string& line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return std::nullopt;
    const std::string left = line.substr(0, equals);
    if (std::none_of(left.begin(), left.end(), [](unsigned char c) { return std::isupper(c) != 0; }))
        return std::nullopt;
    std::vector<std::string> words = wordsOf(left);
    if (!words.empty() && words.front() == "options:") words.erase(words.begin());
    const bool isDefault = !words.empty() && words.back() == "*";
    if (isDefault) words.pop_back();
    if (words.size() == 1 && isOptionName(words[0])) return std::vector<HelpOption>{{words[0], isDefault}};
    if (words.size() == 3 && isOptionName(words[0]) && words[1] == "or")
        return std::vector<HelpOption>{{words[0], isDefault}, {words[2], isDefault}};
    return std::vector<HelpOption>{};
}

std::vector<HelpOption> helpOptions() {
    std::vector<HelpOption> options;
    for (const std::vector<std::string>& page : qn::helpPageLines()) {
        for (const std::string& line : page) {
            if (std::optional<std::vector<HelpOption>> row = readOptionRow(line))
                options.insert(options.end(), row->begin(), row->end());
        }
    }
    return options;
}

// An option row not understood would let an option added to the help screen
// slip past the checks below.
TEST(HelpOptions, EveryOptionRowOfTheHelpScreenIsRead) {
    int rows = 0;
    for (const std::vector<std::string>& page : qn::helpPageLines()) {
        for (const std::string& line : page) {
            const std::optional<std::vector<HelpOption>> row = readOptionRow(line);
            if (!row) continue;
            ++rows;
            EXPECT_FALSE(row->empty()) << "not read: " << line;
        }
    }
    EXPECT_GT(rows, 0);
    std::set<std::string> names;
    for (const HelpOption& o : helpOptions()) EXPECT_TRUE(names.insert(o.name).second) << o.name << " listed twice";
}

// The items of the OPTIONS section: each word of the tag line after a ".TP"
// (quoted text and the macro left out), with the body up to the next item.
std::map<std::string, std::string> manOptionItems() {
    const std::string page = readWholeFile(ManPage);
    const std::size_t start = page.find("\n.SH OPTIONS\n");
    EXPECT_NE(start, std::string::npos);
    const std::size_t end = page.find("\n.SH ", start + 1);
    std::stringstream section(page.substr(start, end - start));
    std::map<std::string, std::string> items;
    std::vector<std::string> current;
    std::string line;
    bool tagNext = false;
    while (std::getline(section, line)) {
        if (line == ".TP" || line.rfind(".PP", 0) == 0) {
            tagNext = line == ".TP";
            current.clear();
            continue;
        }
        if (tagNext) {
            tagNext = false;
            std::string unquoted;
            bool inQuotes = false;
            for (char c : line) {
                if (c == '"') {
                    inQuotes = !inQuotes;
                    unquoted += ' ';
                } else if (!inQuotes) {
                    unquoted += c;
                }
            }
            for (std::size_t at; (at = unquoted.find("\\&")) != std::string::npos;) unquoted.erase(at, 2);
            std::vector<std::string> tags = wordsOf(unquoted);
            if (!tags.empty()) tags.erase(tags.begin());  // the font macro
            for (const std::string& tag : tags) {
                current.push_back(tag);
                items[tag];
            }
            continue;
        }
        for (const std::string& tag : current) items[tag] += line + "\n";
    }
    return items;
}

TEST(HelpOptions, EveryOptionOfTheHelpScreenIsAnItemOfTheManualPage) {
    const std::map<std::string, std::string> items = manOptionItems();
    for (const HelpOption& option : helpOptions()) {
        const auto item = items.find(option.name);
        if (item == items.end()) {
            ADD_FAILURE() << option.name << " has no item in the OPTIONS section";
            continue;
        }
        EXPECT_EQ(item->second.find("This is the default.") != std::string::npos, option.isDefault)
            << option.name << ": the manual page and the help screen disagree on the default";
    }
}

// README rows "| QUEry / NOQuery | QUEry | meaning |" and "| HELp or ? | off | ... |".
TEST(HelpOptions, TheReadmeListsEveryOptionWithTheSameDefault) {
    const std::string readme = readWholeFile(SourceDir / "README.md");
    std::map<std::string, std::string> defaultOf;  // option name -> default cell of its row
    std::stringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() != '|') continue;
        std::vector<std::string> cells;
        std::stringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
        if (cells.size() < 2) continue;
        const std::vector<std::string> defaultWords = wordsOf(cells[1]);
        const std::string defaultCell = defaultWords.empty() ? "" : defaultWords.front();
        for (const std::string& name : wordsOf(cells[0])) {
            if (name != "/" && name != "or") defaultOf[name] = defaultCell;
        }
    }
    for (const HelpOption& option : helpOptions()) {
        const auto found = defaultOf.find(option.name);
        if (found == defaultOf.end()) {
            ADD_FAILURE() << option.name << " is not in the README's option table";
            continue;
        }
        EXPECT_EQ(found->second == option.name, option.isDefault)
            << option.name << ": the README and the help screen disagree on the default (" << found->second << ")";
    }
}

}  // namespace

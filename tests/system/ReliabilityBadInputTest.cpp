// Bad and extreme input through the built program: huge command lines and
// QN values, long and strange names, paths longer than the host allows, odd
// drive specs and doubled backslashes. Each run must end on its own with the
// behaviour the program promises or a clear error, and touch nothing else.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ReliabilitySupport.h"
#include "support/ProgramFixture.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace fs = std::filesystem;
using qn::test::fingerprintWithout;
using qn::test::QnResult;
using qn::test::QnRun;
using qn::test::TestTree;
using qn::test::treeFingerprint;

namespace {

// The braces pick the constructor taking a count and a value: a size_t does not convert to
// std::string, so the pair cannot be read as a list of two elements.
std::vector<std::string> repeated(const std::string& word, std::size_t count) { return {count, word}; }

// A space goes in only once there is text, so {"NOQ", "SEC"} gives "NOQ SEC" with no blank at
// either end.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// Counts matches that do not overlap, as each search restarts behind the last match. The part must
// not be empty, or the position would never advance.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Takes the first list by value, so the caller's list stays as it was and the copy is returned.
std::vector<std::string> with(std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// The folder every case starts from: files that no case but the ones
// naming them may erase.
void fillWork(const TestTree& tree) {
    tree.writeFile("WORK/A.BAK", "a");
    tree.writeFile("WORK/KEEP.TXT", "keep");
    tree.writeFile("WORK/.HIDDEN", "hidden");
    tree.writeFile("WORK/SUB/S.BAK", "in a subfolder");
}

struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string qnValue;  // empty: QN unset
    int status;
    // Each text must occur somewhere in the output; their order is not checked.
    std::vector<std::string> outputHas;
    std::vector<std::string> erased;           // relative to the drive; all else stays
    // The default lets a row end after its erased list.
    std::vector<std::string> extraFiles = {};  // made before the run
};

std::vector<Case> commandLineCases() {
    // 100,000 characters stay below the 128 KiB that Linux commonly allows for one argument or
    // environment string, so the program does start and meets the word itself.
    const std::string longWord(100000, 'A');
    // An empty erased list demands that the whole tree stays as it was. The QN row repeats three
    // words 1,700 times, which makes 5,100 words. The row with the carriage return expects the
    // question although /NOQ is given, because the words behind the return do not count.
    return {
        {"a file-spec of 100,000 characters", {longWord, "/NOQ"}, "", 0, {"no matches found."}, {}},
        {"100,000 characters of file-specs",
         repeated("X", 50000),
         "",
         1,
         {"More than 20 filenames specified before Parenthesis."},
         {}},
        {"an option word of 100,000 characters",
         {"*.BAK", "/" + longWord},
         "",
         1,
         {"Invalid Option: " + longWord + "\r\n"},
         {}},
        {"25,000 option words", with({"*.TMP", "/"}, repeated("NOQ", 25000)), "", 0, {"no matches found."}, {}},
        {"5,000 words in QN", {"*.TMP"}, joined(repeated("NOQ SEC NOS", 1700)), 0, {"no matches found."}, {}},
        {"QN of 100,000 characters", {"*.BAK", "/NOQ"}, std::string(100000, 'q'), 1, {"Invalid Option: qqq"}, {}},
        {"a carriage return ends the tail, options and all",
         {"*.BAK\r", "/NOQ"},
         "",
         255,
         {"Ok to erase file 'C:\\WORK\\A.BAK'   ? ", "Device I/O error"},
         {}},
        {"control bytes in a file-spec", {"A\x01\x02\x1b[2J.BAK", "/NOQ"}, "", 0, {"no matches found."}, {}},
        {"a line feed in a file-spec", {"*.BAK\n", "/NOQ"}, "", 0, {"no matches found."}, {}},
    };
}

std::vector<Case> driveAndPathCases() {
    // 251 + 4 = 255 bytes, the longest name common Linux file systems take. The row for 256 bytes
    // puts an X in front, and makes no such file beforehand because none could exist.
    const std::string name255 = std::string(251, 'N') + ".BAK";
    std::string tooDeep = "C:\\";
    // Each folder name has 200 bytes and is valid alone; only the sum is too long: 3 + 25 * 201 =
    // 5028 characters against a PATH_MAX of 4096 on Linux.
    for (int i = 0; i < 25; ++i) tooDeep += std::string(200, 'D') + "\\";
    // The bare drive takes A.BAK and KEEP.TXT only: .HIDDEN and the file in SUB are not in its
    // erased list, so the comparison of the trees fails if they go.
    return {
        {"a drive alone names every file of its folder",
         {"C:"},
         "",
         0,
         {"C:\\WORK\\A.BAK'", "C:\\WORK\\KEEP.TXT'"},
         {"WORK/A.BAK", "WORK/KEEP.TXT"}},
        {"a digit as drive", {"1:", "/NOQ"}, "", 255, {"Device unavailable in findFirst 1:"}, {}},
        {"a colon as drive", {"::", "/NOQ"}, "", 255, {"Device unavailable in findFirst ::"}, {}},
        {"a colon alone", {":", "/NOQ"}, "", 0, {"`:\\'", "directory not found."}, {}},
        {"a colon as folder", {"C:\\:\\*.*", "/NOQ"}, "", 0, {"directory not found."}, {}},
        {"a drive that is not mapped", {"Z:*.*", "/NOQ"}, "", 255, {"Device unavailable in findFirst Z:*.*"}, {}},
        {"doubled backslashes", {"C:\\\\WORK\\\\*.BAK", "/NOQ"}, "", 0, {"C:\\\\WORK\\\\A.BAK'"}, {"WORK/A.BAK"}},
        {"doubled backslash at the root", {"\\\\WORK\\*.BAK", "/NOQ"}, "", 0, {"erased."}, {"WORK/A.BAK"}},
        {"a relative folder with doubled backslashes",
         {"SUB\\\\*.BAK", "/NOQ"},
         "",
         0,
         {"erased."},
         {"WORK/SUB/S.BAK"}},
        {"a folder path longer than the host allows", {tooDeep + "*.*", "/NOQ"}, "", 0, {"directory not found."}, {}},
        {"a name of 255 bytes typed",
         {name255},
         "",
         0,
         {name255 + "\r\n'", "erased."},
         {"WORK/" + name255},
         {"WORK/" + name255}},
        {"a name of 256 bytes typed", {"X" + name255, "/NOQ"}, "", 0, {"no matches found."}, {}},
    };
}

void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case keeps the erasures of one from changing what the next one
        // finds.
        TestTree tree;
        fillWork(tree);
        for (const std::string& file : c.extraFiles) tree.writeFile(file, "extra");
        // Taken after the extra files are made, so that they count as part of the starting state.
        const std::string before = treeFingerprint(tree.root());

        QnRun run = qn::test::runOnDriveC(tree, "WORK", c.args);
        if (!c.qnValue.empty()) run.env["QN"] = c.qnValue;
        run.timeoutSeconds = 30;
        const QnResult result = qn::test::runQn(run);

        // A failed assertion leaves this function, so the cases after a run that hangs are not
        // tried.
        ASSERT_FALSE(result.timedOut);
        // The output can repeat a word of 100,000 characters, so failure messages show only its
        // beginning.
        EXPECT_EQ(result.status, c.status) << result.out.substr(0, 2000) << result.err;
        for (const std::string& text : c.outputHas) {
            EXPECT_NE(result.out.find(text), std::string::npos) << text.substr(0, 200) << "\n"
                                                                << result.out.substr(0, 2000);
        }
        EXPECT_EQ(result.err, "");
        // One comparison covers both sides: the listed files are gone, and everything else is
        // still there unchanged.
        EXPECT_EQ(treeFingerprint(tree.root()), fingerprintWithout(before, c.erased));
    }
}

TEST(ReliabilityBadInput, HugeCommandLinesAndQnValues) { runCases(commandLineCases()); }

TEST(ReliabilityBadInput, OddDrivesPathsAndNames) { runCases(driveAndPathCases()); }

TEST(ReliabilityBadInput, EveryInvalidWordOfAHugeQnIsReported) {
    TestTree tree;
    fillWork(tree);
    QnRun run = qn::test::runOnDriveC(tree, "WORK", {"*.BAK", "/NOQ"});
    // 3,000 words of three letters and 2,999 blanks make a value of 11,999 characters.
    run.env["QN"] = joined(repeated("xyz", 3000));
    const QnResult result = qn::test::runQn(run);

    EXPECT_EQ(result.status, 1);
    // The exact count shows that no report is dropped and none is repeated.
    EXPECT_EQ(occurrences(result.out, "Invalid Option: xyz\r\n"), 3000u);
    // /NOQ switches the question off, so only the refusal of the options keeps this file.
    EXPECT_EQ(tree.readFile("WORK/A.BAK"), "a");
}

// Names with bytes of every kind: each is a file like any other and is
// erased, except those holding a backslash or a wildcard, which no DOS path
// can name.
TEST(ReliabilityBadInput, NamesWithControlAndNonAsciiBytes) {
    // A hex escape takes in every hex digit that follows, so the character behind each one here
    // must not be such a digit. The first name holds bytes that are not valid UTF-8, the second
    // the same letter as valid UTF-8.
    const std::vector<std::string> names = {
        "\xe9t\xe9.BAK",  "caf\xc3\xa9.BAK",  "TAB\tX.BAK", "NL\nX.BAK",  "CR\rX.BAK",
        "ESC\x1b[2J.BAK", "\x01\x7f\xff.BAK", "SP ACE.BAK", "QUOTE'.BAK", std::string(251, 'L') + ".BAK"};
    // No DOS path can spell these; a search must not list them.
    const std::vector<std::string> unspellable = {"BACK\\SLASH.BAK", "*STAR.BAK", "QUESTION?.BAK"};
    for (const char* mode : {"NOS", "SEC"}) {
        SCOPED_TRACE(mode);
        TestTree tree;
        fillWork(tree);
        // A.BAK comes from fillWork and matches *.BAK too, so it is erased along with the names
        // above.
        std::vector<std::string> erased = {"WORK/A.BAK"};
        for (const std::string& name : names) {
            // Contents that hold the name differ from file to file.
            tree.writeFile("WORK/" + name, "contents of " + name);
            erased.push_back("WORK/" + name);
        }
        for (const std::string& name : unspellable) tree.writeFile("WORK/" + name, "stays: " + name);
        const std::string before = treeFingerprint(tree.root());

        const QnRun run = qn::test::runOnDriveC(tree, "WORK", {"*.BAK", "/NOQ", "VER", mode});
        const QnResult result = qn::test::runQn(run);

        EXPECT_EQ(result.status, 0) << result.out;
        // Ten names and A.BAK make " 11  files "; the blank in front keeps a longer number ending
        // in 11 from matching.
        EXPECT_NE(result.out.find(" " + std::to_string(names.size() + 1) + "  files "), std::string::npos)
            << result.out;
        EXPECT_EQ(result.out.find("*File still exists*"), std::string::npos) << result.out;
        // The name's bytes must reach the output unconverted.
        EXPECT_NE(result.out.find("C:\\WORK\\\xe9t\xe9.BAK'"), std::string::npos);
        // None of these parts occurs in a name that is to be erased, so finding one means an
        // unspellable file was listed.
        for (const char* part : {"SLASH", "STAR", "QUESTION"}) EXPECT_EQ(result.out.find(part), std::string::npos);
        EXPECT_EQ(treeFingerprint(tree.root()), fingerprintWithout(before, erased));
    }
}

// A drive mapping that names no folder ends the run at the start; it never
// falls back to another folder.
TEST(ReliabilityBadInput, UnusableDriveMappings) {
    TestTree tree;
    fillWork(tree);
    tree.writeFile("FILE", "not a folder");
    const std::string before = treeFingerprint(tree.root());
    // The last value passes through a file: shortened as text it would name WORK, but the system
    // refuses to step through A.BAK because it is no folder.
    const std::vector<std::string> values = {"", "relative/WORK", "/no/such/folder", (tree / "FILE").string(),
                                             (tree / "WORK/A.BAK/..").string()};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        QnRun run;
        run.args = {"*.BAK", "/NOQ"};
        // Drive W and the current folder both lead to WORK, where *.BAK matches, so a fallback to
        // either would erase A.BAK and show in the fingerprint.
        run.env = {{"QN_DRIVE_C", value}, {"QN_DRIVE_W", (tree / "WORK").string()}};
        run.cwd = tree / "WORK";
        const QnResult result = qn::test::runQn(run);

        EXPECT_EQ(result.status, 255) << result.out;
        EXPECT_NE(result.out.find(" in start QN_DRIVE_C="), std::string::npos) << result.out;
        EXPECT_EQ(treeFingerprint(tree.root()), before);
    }
}

// A file deeper than PATH_MAX below the drive's root, made and removed
// through directory descriptors, as no path can reach it.
class DeepTree {
public:
    // Each level is made and opened relative to its parent's descriptor, so no call gets more than
    // one name of 200 bytes. The parent is closed once the child is open.
    explicit DeepTree(const fs::path& root) : root_(root) {
        int fd = open(root.c_str(), O_DIRECTORY | O_RDONLY);
        for (int i = 0; i < Depth && fd >= 0; ++i) {
            // The result is not looked at because a folder that could not be made lets the openat
            // below fail, which ends the loop.
            mkdirat(fd, Name.c_str(), 0755);
            const int next = openat(fd, Name.c_str(), O_DIRECTORY | O_RDONLY);
            close(fd);
            fd = next;
        }
        if (fd < 0) return;
        const int file = openat(fd, "X.BAK", O_WRONLY | O_CREAT, 0644);
        // The 4 bytes here and the 5 of Y.TXT are the 9 bytes the run must report as recovered.
        made_ = file >= 0 && write(file, "deep", 4) == 4;
        if (file >= 0) close(file);
        const int other = openat(fd, "Y.TXT", O_WRONLY | O_CREAT, 0644);
        made_ = made_ && other >= 0 && write(other, "stays", 5) == 5;
        if (other >= 0) close(other);
        close(fd);
    }
    // Removes whatever was built, even when the constructor stopped halfway. The root must still
    // exist here, so the tree that owns it has to outlive this object.
    ~DeepTree() { removeBelow(open(root_.c_str(), O_DIRECTORY | O_RDONLY), 0); }

    bool made() const { return made_; }
    std::string dosFolder() const {
        std::string path = "D:\\";
        for (int i = 0; i < Depth; ++i) path += Name + "\\";
        return path;
    }
    // What the deepest folder holds, name and contents.
    std::vector<std::string> deepest() const {
        int fd = open(root_.c_str(), O_DIRECTORY | O_RDONLY);
        for (int i = 0; i < Depth && fd >= 0; ++i) {
            const int next = openat(fd, Name.c_str(), O_DIRECTORY | O_RDONLY);
            close(fd);
            fd = next;
        }
        std::vector<std::string> entries;
        // A file that cannot be opened is left out, so a folder emptied by the run gives an empty
        // list.
        for (const char* name : {"X.BAK", "Y.TXT"}) {
            const int file = openat(fd, name, O_RDONLY);
            if (file < 0) continue;
            char buffer[16];
            const ssize_t n = read(file, buffer, sizeof buffer);
            // A failed read returns -1 and is taken as zero bytes, which gives "X.BAK=".
            entries.push_back(std::string(name) + "=" + std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
            close(file);
        }
        if (fd >= 0) close(fd);
        return entries;
    }

    static constexpr int Depth = 25;
    inline static const std::string Name = std::string(200, 'D');

private:
    // Owns the descriptor it is given and closes it. The recursion keeps each level open until
    // those below are gone, 26 descriptors at the deepest point.
    static void removeBelow(int fd, int depth) {
        // A level that was never made arrives as -1 and ends the descent.
        if (fd < 0) return;
        if (depth < Depth) {
            removeBelow(openat(fd, Name.c_str(), O_DIRECTORY | O_RDONLY), depth + 1);
            // Comes after the recursion, since a folder can be removed only when it is empty.
            unlinkat(fd, Name.c_str(), AT_REMOVEDIR);
        } else {
            // The run under test may have erased these already; a failure here is ignored.
            unlinkat(fd, "X.BAK", 0);
            unlinkat(fd, "Y.TXT", 0);
        }
        close(fd);
    }

    fs::path root_;
    bool made_ = false;
};

TEST(ReliabilityBadInput, FileDeeperThanTheHostPathLimit) {
    TestTree tree;
    fillWork(tree);
    // Declared before the deep tree and so destroyed after it, which leaves the root in place
    // while the levels are removed.
    TestTree deepDrive;
    DeepTree deep(deepDrive.root());
    ASSERT_TRUE(deep.made());
    // 5028 characters against 4096; without this the run would not reach past the limit.
    ASSERT_GT(deep.dosFolder().size(), static_cast<std::size_t>(PATH_MAX));
    const std::string before = treeFingerprint(tree.root());

    QnRun run = qn::test::runOnDriveC(tree, "WORK", {deep.dosFolder() + "*.*", "/NOQ", "SEC", "VER"});
    run.env["QN_DRIVE_D"] = deepDrive.root().string();
    const QnResult result = qn::test::runQn(run);

    // The folders are walked one by one, so the path's length is no limit.
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("X.BAK\r\n'                                 secured/erased."), std::string::npos);
    EXPECT_NE(result.out.find(" 2  files secured/erased.    9  bytes recovered."), std::string::npos);
    EXPECT_EQ(deep.deepest(), std::vector<std::string>{});
    // The run starts in WORK on drive C but names only drive D, so nothing here may change.
    EXPECT_EQ(treeFingerprint(tree.root()), before);
}

}  // namespace

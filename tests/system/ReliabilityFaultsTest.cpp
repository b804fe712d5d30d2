// Faults of real file systems met by the built program: a read-only file
// system, a full one, folders and files an unprivileged user may not write,
// and a file that changes between the search and its erasure. Every run
// must end with a clear outcome and leave all it did not erase as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ReliabilitySupport.h"
#include "ReliabilityTerminal.h"
#include "support/ProgramFixture.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace fs = std::filesystem;
using qn::test::fingerprintWithout;
using qn::test::QnResult;
using qn::test::QnRun;
using qn::test::TestTree;
using qn::test::TmpfsMount;
using qn::test::treeFingerprint;

namespace {

#define SKIP_UNLESS_ROOT() \
    if (!qn::test::runningAsRoot()) GTEST_SKIP() << "needs root to mount and to change users"

QnResult qnIn(const fs::path& driveC, const fs::path& cwd, std::vector<std::string> args) {
    QnRun run;
    run.args = std::move(args);
    run.env = qn::test::driveEnv(driveC);
    run.cwd = cwd;
    run.timeoutSeconds = 30;
    return qn::test::runQn(run);
}

void writeFile(const fs::path& path, const std::string& contents) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size())) << path;
    close(fd);
}

// Writes until the file system refuses a byte more.
void fillBlocks(const fs::path& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, "f", 1) > 0) {
    }
    close(fd);
}

void fillInodes(const fs::path& folder) {
    for (int i = 0;; ++i) {
        const int fd = open((folder / ("I" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) break;
        close(fd);
    }
}

bool endedWithReport(const QnResult& result) {
    return result.status == 255 && !result.timedOut && result.out.find(" in ") != std::string::npos &&
           result.out.find("bytes recovered.") == std::string::npos;
}

TEST(ReliabilityFaults, ReadOnlyFileSystemEndsAtTheProbeAndErasesNothing) {
    SKIP_UNLESS_ROOT();
    TmpfsMount disk("size=1m,mode=0755");
    if (!disk.mounted()) GTEST_SKIP() << "tmpfs mount failed";
    fs::create_directory(disk / "WORK");
    writeFile(disk / "WORK/A.BAK", "first");
    writeFile(disk / "WORK/B.BAK", std::string(40000, 'b'));
    writeFile(disk / "WORK/KEEP.TXT", "keep");
    ASSERT_TRUE(disk.remountReadOnly());
    const std::string before = treeFingerprint(disk.root());

    const std::vector<std::vector<std::string>> runs = {{"*.BAK", "/NOQ"},
                                                        {"*.BAK", "/NOQ", "SEC"},
                                                        {"*.BAK", "/NOQ", "NOT"},
                                                        {"C:\\WORK\\A.BAK"},
                                                        {"*.*", "/NOQ", "RMD"}};
    for (const auto& args : runs) {
        const QnResult result = qnIn(disk.root(), disk / "WORK", args);
        EXPECT_TRUE(endedWithReport(result)) << args[0] << " " << result.status << "\n" << result.out;
        EXPECT_NE(result.out.find("Permission denied in "), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("erased."), std::string::npos) << result.out;
        EXPECT_EQ(treeFingerprint(disk.root()), before);
    }
}

// With no block left a plain erase frees space, and the overwrite reuses the
// file's own blocks; a file with holes cannot be overwritten and stays.
TEST(ReliabilityFaults, FullFileSystem) {
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool sparse;
        bool erases;  // otherwise the run ends with the report
        const char* report;
    };
    const std::vector<Case> cases = {
        {"plain", {"*.BAK", "/NOQ"}, false, true, ""},
        {"secure", {"*.BAK", "/NOQ", "SEC"}, false, true, ""},
        {"secure with a hole", {"*.BAK", "/NOQ", "SEC"}, true, false, "Disk full in writeAt"},
        {"plain with a hole", {"*.BAK", "/NOQ"}, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TmpfsMount disk("size=64k,nr_inodes=16,mode=0755");
        if (!disk.mounted()) GTEST_SKIP() << "tmpfs mount failed";
        fs::create_directory(disk / "WORK");
        writeFile(disk / "WORK/A.BAK", std::string(8192, 'a'));
        if (c.sparse) {
            const int fd = open((disk / "WORK/B.BAK").c_str(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(ftruncate(fd, 1 << 20), 0);
            close(fd);
        } else {
            writeFile(disk / "WORK/B.BAK", std::string(8192, 'b'));
        }
        writeFile(disk / "WORK/KEEP.TXT", "keep");
        fillBlocks(disk / "WORK/FILL.TXT");
        const std::string before = treeFingerprint(disk.root());

        const QnResult result = qnIn(disk.root(), disk / "WORK", c.args);

        if (c.erases) {
            EXPECT_EQ(result.status, 0) << result.out;
            EXPECT_EQ(treeFingerprint(disk.root()), fingerprintWithout(before, {"WORK/A.BAK", "WORK/B.BAK"}));
        } else {
            EXPECT_TRUE(endedWithReport(result)) << result.status << "\n" << result.out;
            EXPECT_NE(result.out.find(c.report), std::string::npos) << result.out;
            // A.BAK came first and is gone; the file that could not be
            // overwritten is neither reported nor deleted.
            EXPECT_EQ(result.out.find("B.BAK'"), std::string::npos) << result.out;
            EXPECT_TRUE(fs::exists(disk / "WORK/B.BAK"));
            EXPECT_FALSE(fs::exists(disk / "WORK/A.BAK"));
            EXPECT_EQ(fingerprintWithout(treeFingerprint(disk.root()), {"WORK/B.BAK"}),
                      fingerprintWithout(before, {"WORK/A.BAK", "WORK/B.BAK"}));
        }
    }
}

// No inode left: the probe's scratch file cannot be made, so the run ends
// at the probe before any file is touched.
TEST(ReliabilityFaults, FileSystemWithoutFreeInodesEndsAtTheProbe) {
    SKIP_UNLESS_ROOT();
    TmpfsMount disk("size=1m,nr_inodes=16,mode=0755");
    if (!disk.mounted()) GTEST_SKIP() << "tmpfs mount failed";
    fs::create_directory(disk / "WORK");
    writeFile(disk / "WORK/A.BAK", "first");
    fillInodes(disk / "WORK");
    const std::string before = treeFingerprint(disk.root());

    const QnResult result = qnIn(disk.root(), disk / "WORK", {"*.BAK", "/NOQ"});

    EXPECT_TRUE(endedWithReport(result)) << result.status << "\n" << result.out;
    // The report names what stopped the probe, not the missing scratch file.
    EXPECT_NE(result.out.find("Disk full in "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("erased."), std::string::npos) << result.out;
    EXPECT_EQ(treeFingerprint(disk.root()), before);
}

// The program run as the user "nobody" on files that user may not change.
class UnprivilegedUser : public ::testing::Test {
protected:
    TestTree tree;
    fs::path program;

    void SetUp() override {
        SKIP_UNLESS_ROOT();
        ASSERT_EQ(chmod(tree.root().c_str(), 0755), 0);
        tree.makeDirectory("BIN");
        ASSERT_EQ(chmod((tree / "BIN").c_str(), 0755), 0);
        program = tree / "BIN/qn";
        fs::copy_file(QN_BINARY, program);
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        tree.makeDirectory("WORK");
    }

    QnResult qnAsNobody(std::vector<std::string> args) {
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program.string()});
        QnRun run = qn::test::runOnDriveC(tree, "WORK", std::move(args));
        run.program = "/usr/bin/setpriv";
        run.timeoutSeconds = 30;
        return qn::test::runQn(run);
    }
};

TEST_F(UnprivilegedUser, CannotEraseInAFolderOrAFileItMayNotWrite) {
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        std::vector<std::string> args;
        const char* report;
    };
    // The probe's create is refused in the first three, the file's open in
    // the last two.
    const std::vector<Case> cases = {
        {"folder of root, not writable", 0755, 0, {"*.BAK", "/NOQ"}, "Path/File access error in "},
        {"same, secure", 0755, 0, {"*.BAK", "/NOQ", "SEC"}, "Path/File access error in "},
        {"same, named file", 0755, 0, {"A.BAK"}, "Path/File access error in "},
        {"own folder, file of root", 0755, 65534, {"*.BAK", "/NOQ"}, "Path/File access error in openBinary"},
        {"own folder, file of root, secure", 0755, 65534, {"A.BAK", "/SEC"}, "Path/File access error in openBinary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.writeFile("WORK/A.BAK", "belongs to root");
        ASSERT_EQ(chmod((tree / "WORK/A.BAK").c_str(), 0644), 0);
        ASSERT_EQ(chown((tree / "WORK").c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(chmod((tree / "WORK").c_str(), c.folderMode), 0);
        const std::string before = treeFingerprint(tree.root());

        const QnResult result = qnAsNobody(c.args);

        EXPECT_TRUE(endedWithReport(result)) << result.status << "\n" << result.out << result.err;
        EXPECT_NE(result.out.find(c.report), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("erased."), std::string::npos) << result.out;
        EXPECT_EQ(treeFingerprint(tree.root()), before);
    }
}

TEST_F(UnprivilegedUser, ErasesItsOwnFilesAndNothingElse) {
    tree.writeFile("WORK/MINE.BAK", "nobody's");
    tree.writeFile("WORK/ROOTS.TXT", "root's");
    ASSERT_EQ(chown((tree / "WORK").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((tree / "WORK/MINE.BAK").c_str(), 65534, 65534), 0);
    const std::string before = treeFingerprint(tree.root());

    const QnResult result = qnAsNobody({"*.BAK", "/NOQ", "SEC", "VER"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("secured/erased."), std::string::npos) << result.out;
    EXPECT_EQ(treeFingerprint(tree.root()), fingerprintWithout(before, {"WORK/MINE.BAK"}));
}

// The file is changed while the program waits at its question; the answer
// "Y" then meets the changed entry. What was there is never written through
// or followed, and the run never reports it as erased.
TEST(ReliabilityFaults, FileSwappedWhileTheQuestionWaits) {
    struct Case {
        const char* name;
        std::function<void(const TestTree&, const fs::path&)> swap;
        bool runGoesOn;  // the swap leaves nothing to refuse
    };
    const std::vector<Case> cases = {
        {"symbolic link to a file elsewhere",
         [](const TestTree& t, const fs::path& outside) {
             fs::remove(t / "WORK/A.BAK");
             fs::create_symlink(outside / "TARGET.DAT", t / "WORK/A.BAK");
         },
         false},
        {"dangling symbolic link",
         [](const TestTree& t, const fs::path& outside) {
             fs::remove(t / "WORK/A.BAK");
             fs::create_symlink(outside / "NOT-THERE.DAT", t / "WORK/A.BAK");
         },
         false},
        {"FIFO",
         [](const TestTree& t, const fs::path&) {
             fs::remove(t / "WORK/A.BAK");
             ASSERT_EQ(mkfifo((t / "WORK/A.BAK").c_str(), 0644), 0);
         },
         false},
        {"folder",
         [](const TestTree& t, const fs::path&) {
             fs::remove(t / "WORK/A.BAK");
             t.writeFile("WORK/A.BAK/INSIDE.TXT", "inside");
         },
         false},
        {"vanished", [](const TestTree& t, const fs::path&) { fs::remove(t / "WORK/A.BAK"); }, true},
    };
    for (const Case& c : cases) {
        for (const char* mode : {"NOS", "SEC"}) {
            SCOPED_TRACE(std::string(c.name) + " " + mode);
            TestTree tree;
            TestTree outside;
            outside.writeFile("TARGET.DAT", "must stay as it is");
            tree.writeFile("WORK/A.BAK", "first");
            tree.writeFile("WORK/B.BAK", "second");
            tree.writeFile("WORK/KEEP.TXT", "keep");
            const std::string outsideBefore = treeFingerprint(outside.root());

            qn::test::TerminalJob job(QN_BINARY, {"*.BAK", "/" + std::string(mode)}, qn::test::driveEnv(tree.root()),
                                      tree / "WORK");
            ASSERT_TRUE(job.started());
            ASSERT_TRUE(job.waitForOutput("Ok to erase file 'C:\\WORK\\A.BAK'   ? ")) << job.output();
            c.swap(tree, outside.root());
            const std::string swapped = treeFingerprint(tree.root());
            job.send("y");

            if (c.runGoesOn) {
                // Nothing is left to erase; the next file is asked about.
                ASSERT_TRUE(job.waitForOutput("Ok to erase file 'C:\\WORK\\B.BAK'   ? ")) << job.output();
                job.send("n");
                EXPECT_EQ(job.wait(), 0) << job.output();
                EXPECT_EQ(treeFingerprint(tree.root()), swapped);
            } else {
                // The report waits for a key at the terminal.
                EXPECT_TRUE(job.waitForOutput("Hit any key to return to system")) << job.output();
                EXPECT_EQ(job.pressUntilEnd("x"), 255) << job.output();
                const std::string after = job.output().substr(job.output().find("A.BAK'   ? "));
                // SECure looks at the file read-only before anything opens it for writing.
                const std::string operation = std::string(mode) == "SEC" ? "overwriteReach" : "openBinary";
                EXPECT_NE(after.find("Path/File access error in " + operation), std::string::npos) << after;
                EXPECT_EQ(after.find("erased."), std::string::npos) << after;
                EXPECT_EQ(after.find("B.BAK"), std::string::npos) << after;
                EXPECT_EQ(treeFingerprint(tree.root()), swapped);
            }
            EXPECT_TRUE(qn::test::sameSettings(job.settings(), job.initialSettings()));
            EXPECT_EQ(treeFingerprint(outside.root()), outsideBefore);
        }
    }
}

// Output that the system does not take is lost, and the run goes on: the
// erasing the user asked for is done and the status says so.
TEST(ReliabilityFaults, OutputThatCannotBeWritten) {
    enum class Output { FullDevice, Closed, PipeWithoutReader };
    const std::pair<const char*, Output> cases[] = {{"a full device", Output::FullDevice},
                                                    {"a closed output", Output::Closed},
                                                    {"a pipe whose reader is gone", Output::PipeWithoutReader}};
    for (const auto& [name, output] : cases) {
        SCOPED_TRACE(name);
        TestTree tree;
        tree.writeFile("WORK/A.BAK", std::string(70000, 'a'));
        tree.writeFile("WORK/B.BAK", "b");
        tree.writeFile("WORK/KEEP.TXT", "keep");
        const std::string before = treeFingerprint(tree.root());

        int fd = -1;
        int pipeFds[2] = {-1, -1};
        if (output == Output::FullDevice) fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (output == Output::PipeWithoutReader) {
            ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
            close(pipeFds[0]);  // no reader, ever: every write meets EPIPE
            fd = pipeFds[1];
        }
        ASSERT_TRUE(output == Output::Closed || fd >= 0);
        const pid_t pid =
            qn::test::spawnQn({"*.BAK", "/NOQ", "SEC", "VER"}, qn::test::driveEnv(tree.root()), tree / "WORK", fd);
        if (fd >= 0) close(fd);
        ASSERT_GT(pid, 0);

        EXPECT_EQ(qn::test::waitForStatus(pid), 0);
        EXPECT_EQ(treeFingerprint(tree.root()), fingerprintWithout(before, {"WORK/A.BAK", "WORK/B.BAK"}));
    }
}

// Runs the program through the shell, which sets up what the case needs.
QnResult qnThroughShell(const TestTree& tree, const std::string& script, std::vector<std::string> args) {
    args.insert(args.begin(), {"-c", script, QN_BINARY});
    QnRun run = qn::test::runOnDriveC(tree, "WORK", std::move(args));
    run.program = "/bin/sh";
    run.timeoutSeconds = 30;
    return qn::test::runQn(run);
}

// Every folder of a path stays open for the run; a limit on open files too
// low for the path ends the run with the report before anything is touched.
TEST(ReliabilityFaults, OpenFileLimitTooLowForThePath) {
    TestTree tree;
    std::string spec;
    std::string folder = "WORK";
    for (int i = 0; i < 40; ++i) {
        spec += "L" + std::to_string(i) + "\\";
        folder += "/L" + std::to_string(i);
    }
    tree.writeFile(folder + "/A.BAK", "deep");
    tree.writeFile("WORK/B.BAK", "near");
    const std::string before = treeFingerprint(tree.root());

    const QnResult result =
        qnThroughShell(tree, "ulimit -n 12 && exec \"$0\" \"$@\"", {spec + "*.BAK", "*.BAK", "/NOQ"});

    EXPECT_EQ(result.status, 255) << result.out << result.err;
    EXPECT_NE(result.out.find("Too many files in findFirst"), std::string::npos) << result.out;
    EXPECT_EQ(treeFingerprint(tree.root()), before);
}

// The folder is moved away and a link to another folder holding a file of
// the same name takes its place: the answer acts on the folder the search
// found, never through the link.
TEST(ReliabilityFaults, FolderSwappedForALinkWhileTheQuestionWaits) {
    for (const char* mode : {"NOS", "SEC"}) {
        SCOPED_TRACE(mode);
        TestTree tree;
        TestTree outside;
        outside.writeFile("A.BAK", "outside, must stay");
        tree.writeFile("WORK/SUB/A.BAK", "chosen");
        tree.writeFile("WORK/KEEP.TXT", "keep");
        const std::string outsideBefore = treeFingerprint(outside.root());

        qn::test::TerminalJob job(QN_BINARY, {"SUB\\*.BAK", "/" + std::string(mode)}, qn::test::driveEnv(tree.root()),
                                  tree / "WORK");
        ASSERT_TRUE(job.started());
        ASSERT_TRUE(job.waitForOutput("Ok to erase file 'SUB\\A.BAK'   ? ")) << job.output();
        fs::rename(tree / "WORK/SUB", tree / "WORK/MOVED");
        fs::create_directory_symlink(outside.root(), tree / "WORK/SUB");
        const std::string swapped = treeFingerprint(tree.root());
        job.send("y");

        EXPECT_EQ(job.wait(), 0) << job.output();
        EXPECT_NE(job.outputSinceMark().find("erased."), std::string::npos) << job.output();
        EXPECT_EQ(treeFingerprint(outside.root()), outsideBefore);
        EXPECT_EQ(treeFingerprint(tree.root()), fingerprintWithout(swapped, {"WORK/MOVED/A.BAK"}));
        EXPECT_TRUE(qn::test::sameSettings(job.settings(), job.initialSettings()));
    }
}

}  // namespace

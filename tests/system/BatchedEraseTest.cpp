// SECure runs that erase small files in batches, watched from outside: the
// order of the system calls as the kernel saw them, the raw device after the
// run, what a failure in the middle of a batch leaves, and the output, which
// must be the one a file-by-file run writes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "erase/ExpectedOutput.h"
#include "support/LoopImage.h"
#include "support/ProgramFixture.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace fs = std::filesystem;
using qn::test::clearedResultLine;
using qn::test::LoopImage;
using qn::test::LoopImageSpec;
using qn::test::QnResult;
using qn::test::QnRun;
using qn::test::TestTree;
using qn::test::totalsLine;

namespace {

// More files than two batches hold, of the sizes that matter: empty, under
// a page, a page, one piece and a bit, several pieces; one file large
// enough to be erased on its own sits among them.
struct SetFile {
    std::string name;
    std::size_t size;
};
std::vector<SetFile> mixedSet(std::size_t count) {
    const std::vector<std::size_t> sizes = {0, 100, 4096, 32001, 70000, 5000};
    std::vector<SetFile> files;
    char name[16];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "F%04zu.DAT", i);
        files.push_back({name, i == count / 2 ? std::size_t{1536} << 10 : sizes[i % sizes.size()]});
    }
    return files;
}

std::string runTag() {
    static const std::string tag = [] {
        std::random_device device;
        return "QNBATCH" + std::to_string(getpid()) + "x" + std::to_string(device() % 1000000) + "-";
    }();
    return tag;
}

std::string markedContents(const std::string& marker, std::size_t size) {
    std::string contents;
    while (contents.size() < size) contents += marker;
    contents.resize(size);
    return contents;
}

// One system call of interest, as strace printed it.
struct Call {
    std::string name;
    std::string args;
    long result = -1;
};

std::vector<Call> readTrace(const fs::path& path) {
    static const std::regex line(R"(^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+).*$)");
    std::vector<Call> calls;
    std::ifstream in(path);
    for (std::string text; std::getline(in, text);) {
        std::smatch match;
        if (std::regex_match(text, match, line)) calls.push_back({match[1], match[2], std::stol(match[3])});
    }
    return calls;
}

std::string quotedName(const std::string& args) {
    const std::size_t open = args.find('"');
    const std::size_t close = open == std::string::npos ? open : args.find('"', open + 1);
    return close == std::string::npos ? std::string() : args.substr(open + 1, close - open - 1);
}

int firstNumber(const std::string& args) { return std::atoi(args.c_str()); }

// The fingerprint lines of a tree, without those of the named entries.
std::string withoutEntries(const std::string& fingerprint, const std::set<std::string>& names) {
    std::istringstream in(fingerprint);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (names.count(line.substr(0, line.find(' '))) == 0) kept += line + "\n";
    }
    return kept;
}

class BatchedErase : public qn::test::ProgramFixture {
protected:
    void SetUp() override {
        tree.makeDirectory("WORK");
        timeoutSeconds = 120;
    }
};

}  // namespace

TEST_F(BatchedErase, EveryUnlinkComesAfterItsOwnFlushWhichComesAfterItsLastWrite) {
    const std::string strace = qn::test::findTool("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    const std::vector<SetFile> files = mixedSet(150);
    for (const SetFile& file : files) tree.writeFile("WORK/" + file.name, file.size, 'x');
    const fs::path trace = tree / "trace.txt";

    QnRun run = qn::test::runOnDriveC(tree, "WORK", {});
    run.program = strace;
    run.args = {"-f",   "-qq",          "-e",      "trace=openat,pwrite64,fdatasync,close,unlinkat",
                "-o",   trace.string(), QN_BINARY, "*.*",
                "/SEC", "NOQ",          "NOT"};
    // The leak check of a sanitizer build cannot run under a tracer.
    run.env["ASAN_OPTIONS"] = "detect_leaks=0";
    run.timeoutSeconds = 120;
    const QnResult result = qn::test::runQn(run);
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    // Per name: when its last write, its own flush and its unlink came.
    struct Seen {
        long lastWrite = -1, flush = -1, unlink = -1;
        bool writtenAfterFlush = false;
    };
    std::map<std::string, Seen> seen;
    std::map<int, std::string> writing;  // descriptor -> name, while open for writing
    std::size_t mostOpen = 0;
    const std::vector<Call> calls = readTrace(trace);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& call = calls[i];
        const auto at = static_cast<long>(i);
        if (call.name == "openat" && call.result >= 0 && call.args.find("O_RDWR") != std::string::npos) {
            writing[static_cast<int>(call.result)] = quotedName(call.args);
            mostOpen = std::max(mostOpen, writing.size());
        } else if (call.name == "pwrite64" && call.result > 0 && writing.count(firstNumber(call.args))) {
            Seen& file = seen[writing[firstNumber(call.args)]];
            file.lastWrite = at;
            if (file.flush >= 0) file.writtenAfterFlush = true;
        } else if (call.name == "fdatasync" && call.result == 0 && writing.count(firstNumber(call.args))) {
            seen[writing[firstNumber(call.args)]].flush = at;
        } else if (call.name == "close") {
            writing.erase(firstNumber(call.args));
        } else if (call.name == "unlinkat" && call.result == 0) {
            seen[quotedName(call.args)].unlink = at;
        }
    }

    EXPECT_GT(mostOpen, 1U) << "no two files were ever open for writing together: nothing was batched";
    for (const SetFile& file : files) {
        SCOPED_TRACE(file.name);
        ASSERT_TRUE(seen.count(file.name)) << "never deleted";
        const Seen& s = seen[file.name];
        EXPECT_GE(s.unlink, 0);
        EXPECT_FALSE(tree.exists("WORK/" + file.name));
        if (file.size == 0) continue;  // nothing written, nothing to flush
        EXPECT_GE(s.lastWrite, 0);
        EXPECT_GT(s.flush, s.lastWrite) << "flushed before its last write, or never";
        EXPECT_GT(s.unlink, s.flush) << "deleted before its own flush succeeded";
        EXPECT_FALSE(s.writtenAfterFlush);
    }
}

TEST(BatchedEraseOnDevice, LeavesNoMarkerOnTheRawDevice) {
    LoopImage image({"mkfs.ext4", {"-q", "-F"}, "", 64ULL << 20});
    if (!image.skipReason().empty()) GTEST_SKIP() << image.skipReason();
    const std::vector<SetFile> files = mixedSet(140);
    fs::create_directories(image.root() / "WORK");
    for (const SetFile& file : files) {
        std::ofstream(image.root() / "WORK" / file.name, std::ios::binary)
            << markedContents(runTag() + file.name + "#", file.size);
    }
    ASSERT_EQ(image.remount(), "");
    ASSERT_EQ(image.unmount(), "");
    for (const SetFile& file : files) {
        if (file.size >= 40) {
            ASSERT_GT(image.countInImage(runTag() + file.name + "#"), 0U) << file.name << " never reached the device";
        }
    }
    ASSERT_EQ(image.mount(), "");

    QnRun run;
    run.env = qn::test::driveEnv(image.root());
    run.cwd = image.root() / "WORK";
    run.args = {"*.*", "/SEC", "NOQ", "NOT"};
    run.timeoutSeconds = 120;
    const QnResult result = qn::test::runQn(run);
    EXPECT_EQ(result.status, 0) << result.out << result.err;

    ASSERT_EQ(image.unmount(), "");
    for (const SetFile& file : files) {
        EXPECT_EQ(image.countInImage(runTag() + file.name + "#"), 0U) << file.name << " is still on the device";
    }
    EXPECT_EQ(image.countInImage(runTag()), 0U) << "a piece of a marker is still on the device";
}

// A failure while a batch is being opened and written: the files before the
// failing one are erased and reported before the failure report, the ones
// after it are never opened.
TEST(BatchedEraseFailures, AFailureInTheMiddleOfABatchCompletesTheFilesBeforeItAndLeavesTheRest) {
    struct Case {
        const char* name;
        bool onSmallDevice;    // a file system filled up before the run
        const char* report;    // the start of the failure report's line
        bool failingFileKept;  // the failing file is byte for byte as it was
    };
    const std::vector<Case> cases = {
        {"a read-only file", false, "Path/File access error in writeAt C:\\WORK\\F04.DAT", true},
        {"a write that finds the disk full", true, "Disk full in writeAt C:\\WORK\\F04.DAT", false},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTree tree;
        std::unique_ptr<LoopImage> image;
        fs::path root = tree.root();
        if (c.onSmallDevice) {
            image = std::make_unique<LoopImage>(LoopImageSpec{"mkfs.ext4", {"-q", "-F"}, "", 8ULL << 20});
            if (!image->skipReason().empty()) {
                skipped += std::string(c.name) + ": " + image->skipReason() + "; ";
                continue;
            }
            root = image->root();
        }
        fs::create_directories(root / "WORK");
        const std::vector<std::string> names = {"F00.DAT", "F01.DAT", "F02.DAT", "F03.DAT", "F04.DAT",
                                                "F05.DAT", "F06.DAT", "F07.DAT", "F08.DAT"};
        for (const std::string& name : names) {
            if (name == "F04.DAT" && c.onSmallDevice) {
                // A hole, so overwriting it needs blocks the device no longer has.
                std::ofstream(root / "WORK" / name, std::ios::binary).close();
                fs::resize_file(root / "WORK" / name, 200000);
            } else {
                std::ofstream(root / "WORK" / name, std::ios::binary) << std::string(5000, name[2]);
            }
        }
        if (c.onSmallDevice) {
            std::ofstream filler(root / "FILLER.BIN", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
            }
        } else {
            fs::permissions(root / "WORK/F04.DAT",
                            fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        }
        const std::string before = qn::test::treeFingerprint(root / "WORK");

        QnRun run;
        run.env = qn::test::driveEnv(root);
        run.cwd = root / "WORK";
        run.args = {"*.*", "/SEC", "NOQ"};
        const QnResult result = qn::test::runQn(run);

        EXPECT_EQ(result.status, 255) << result.out << result.err;
        std::string expected = "\r\n";
        for (int i = 0; i < 4; ++i)
            expected += clearedResultLine("C:\\WORK\\" + names[static_cast<std::size_t>(i)], "secured/erased.");
        EXPECT_EQ(result.out.substr(0, expected.size()), expected);
        EXPECT_NE(result.out.find(std::string("\r\n") + c.report, expected.size()), std::string::npos) << result.out;
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(fs::exists(root / "WORK" / names[static_cast<std::size_t>(i)]));
        std::set<std::string> changed = {"F00.DAT", "F01.DAT", "F02.DAT", "F03.DAT"};
        if (!c.failingFileKept) {
            EXPECT_TRUE(fs::exists(root / "WORK/F04.DAT"));
            changed.insert("F04.DAT");
        }
        EXPECT_EQ(withoutEntries(qn::test::treeFingerprint(root / "WORK"), changed), withoutEntries(before, changed));
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// The same files erased by one wildcard spec (batched) and by one spec per
// file (each on its own): the output bytes and the status must not differ.
TEST(BatchedEraseOutput, StreamBytesEqualThoseOfAFileByFileRun) {
    std::vector<SetFile> files = mixedSet(18);
    std::vector<std::string> results;
    for (const char* options : {"batched", "one by one"}) {
        SCOPED_TRACE(options);
        TestTree tree;
        tree.makeDirectory("WORK");
        for (const SetFile& file : files) tree.writeFile("WORK/" + file.name, file.size, 'x');
        // A second name makes a file that SECure leaves alone and reports.
        tree.makeDirectory("KEEP");
        fs::create_hard_link(tree / "WORK/F0007.DAT", tree / "KEEP/F0007.DAT");

        std::vector<std::string> args;
        if (std::string(options) == "batched") {
            args = {"*.*"};
        } else {
            for (const SetFile& file : files) args.push_back(file.name);
        }
        args.insert(args.end(), {"/SEC", "NOQ", "VER"});
        QnRun run = qn::test::runOnDriveC(tree, "WORK", args);
        run.timeoutSeconds = 120;
        const QnResult result = qn::test::runQn(run);
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_NE(result.out.find("*Not secured"), std::string::npos) << result.out;
        EXPECT_TRUE(tree.exists("WORK/F0007.DAT"));
        EXPECT_EQ(std::count_if(files.begin(), files.end(),
                                [&](const SetFile& file) { return tree.exists("WORK/" + file.name); }),
                  1);
        results.push_back(std::to_string(result.status) + "\n" + result.out);
    }
    ASSERT_EQ(results.size(), 2U);
    EXPECT_EQ(results[0], results[1]);
}

// A limit on open files lower than a batch: a batch ends where the
// descriptors run out, and every file is erased as a file-by-file run would.
TEST(BatchedEraseLimits, AnOpenFileLimitBelowABatchEndsBatchesEarlyAndErasesEveryFile) {
    TestTree tree;
    tree.makeDirectory("WORK");
    const std::vector<SetFile> files = mixedSet(40);
    for (const SetFile& file : files) tree.writeFile("WORK/" + file.name, file.size, 'x');
    QnRun run = qn::test::runOnDriveC(
        tree, "WORK", {"-c", "ulimit -n 16 && exec \"$0\" \"$@\"", QN_BINARY, "*.*", "/SEC", "NOQ", "NOT"});
    run.program = "/bin/sh";
    run.timeoutSeconds = 120;
    const QnResult result = qn::test::runQn(run);

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.rfind("\r\n\r\n 40  files secured/erased.    ", 0), 0U) << result.out;
    for (const SetFile& file : files) EXPECT_FALSE(tree.exists("WORK/" + file.name)) << file.name;
}

// Batches in-process, where an ending signal can be made to arrive at an
// exact point: the files written whole are completed in order, the one cut
// short and those after it stay.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "erase/EraseRun.h"
#include "erase/FileEraser.h"
#include "erase/FileSpec.h"
#include "platform/LinuxFileSystem.h"
#include "support/FakeConsole.h"
#include "support/TestTree.h"

namespace {

using qn::test::TestTree;

struct Ended {};

// The signal counts as arrived once a chosen file's first piece is on it.
class SignalledConsole : public qn::test::FakeConsole {
public:
    SignalledConsole(const TestTree& tree, std::string watched) : tree_(tree), watched_(std::move(watched)) {}
    bool endSignalled() const override {
        arrived_ = arrived_ || (tree_.exists(watched_) && tree_.readFile(watched_).front() == qn::OverwriteByte);
        return arrived_;
    }
    void endIfSignalled() override {
        if (endSignalled()) throw Ended{};
    }

private:
    const TestTree& tree_;
    std::string watched_;
    mutable bool arrived_ = false;
};

}  // namespace

TEST(BatchSignals, AnEndingSignalCompletesTheFilesWrittenWholeThenEnds) {
    struct Case {
        const char* name;
        const char* watched;              // the signal arrives after its first piece
        std::vector<std::string> erased;  // completed and reported, in order
        const char* cutShort;             // left with its first piece written, or ""
    };
    const std::vector<Case> cases = {
        {"inside a file's overwrite", "W/F3.DAT", {"F1.DAT", "F2.DAT", "F2S.DAT"}, "F3.DAT"},
        // A one-piece file is whole after its first piece: it is completed too.
        {"after a file's only piece", "W/F2S.DAT", {"F1.DAT", "F2.DAT", "F2S.DAT"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTree tree;
        const std::vector<std::pair<std::string, std::size_t>> files = {
            {"F1.DAT", 70000}, {"F2.DAT", 70000}, {"F2S.DAT", 5000}, {"F3.DAT", 70000}, {"F4.DAT", 70000}};
        for (const auto& [name, size] : files) tree.writeFile("W/" + name, size, 'x');
        qn::LinuxFileSystem fs({}, {{"QN_DRIVE_C", tree.root().string()}}, (tree / "W").string());
        SignalledConsole console(tree, c.watched);
        qn::RunOptions options;
        options.query = false;
        options.secure = true;
        const std::string statusWord = "secured/erased.";
        qn::RunTotals totals;
        int exitStatus = 0;
        qn::EraseRun run{options, statusWord, totals, exitStatus, console, fs};

        EXPECT_THROW(qn::beginFileSpec(run, "*.*"), Ended);

        std::vector<std::string> reported;
        for (const std::string& name : c.erased) {
            reported.push_back("C:\\W\\" + name + "|secured/erased.");
            EXPECT_FALSE(tree.exists("W/" + name)) << name;
        }
        EXPECT_EQ(console.results, reported);
        EXPECT_EQ(totals.fileCount, static_cast<std::int64_t>(c.erased.size()));
        for (const auto& [name, size] : files) {
            if (std::find(c.erased.begin(), c.erased.end(), name) != c.erased.end()) continue;
            std::string expected(size, 'x');
            if (name == c.cutShort) expected.replace(0, qn::OverwriteChunkLength, qn::OverwriteChunkLength, 's');
            EXPECT_EQ(tree.readFile("W/" + name), expected) << name;
        }
    }
}

// SECure on real file systems, each on a loop device of its own: the proof
// is the raw image searched for each file's unique marker after the
// unmount, not what qn prints.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "erase/ExpectedOutput.h"
#include "support/LoopImage.h"
#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace fs = std::filesystem;
using qn::test::clearedResultLine;
using qn::test::LoopImage;
using qn::test::LoopImageSpec;
using qn::test::QnResult;
using qn::test::QnRun;
using qn::test::totalsLine;

namespace {

// Shifting left by 20 multiplies by 1048576, so the three sizes are 64, 320 and 256 MiB, given in
// bytes.
constexpr std::uint64_t Ext4Size = 64ULL << 20;
constexpr std::uint64_t XfsSize = 320ULL << 20;  // mkfs.xfs takes nothing under 300 MB
constexpr std::uint64_t BtrfsSize = 256ULL << 20;

LoopImageSpec ext4(std::string mountOptions = "", std::vector<std::string> features = {}) {
    std::vector<std::string> args = {"-q", "-F"};
    // Each feature gets a -O option of its own: {"inline_data"} gives "-q -F -O inline_data".
    // Mount options such as data=journal travel apart from these, since mkfs does not take them.
    for (const std::string& feature : features) args.insert(args.end(), {"-O", feature});
    return {"mkfs.ext4", args, std::move(mountOptions), Ext4Size};
}
// reflink=1 lets files share blocks, which the reflinked pair case needs for its cp
// --reflink=always.
LoopImageSpec xfs() { return {"mkfs.xfs", {"-q", "-f", "-m", "reflink=1"}, "", XfsSize}; }
LoopImageSpec btrfs() { return {"mkfs.btrfs", {"-q", "-f"}, "", BtrfsSize}; }

// Markers unique to this process, so that no other test's bytes match.
std::string runTag() {
    // The lambda runs once per process and its result is kept, so a marker computed for the search
    // equals the one written earlier. The random part covers process ids that come round again in
    // a later run.
    static const std::string tag = [] {
        std::random_device device;
        return "QNREACH" + std::to_string(getpid()) + "x" + std::to_string(device() % 1000000) + "-";
    }();
    return tag;
}

// The size must be at least the marker's length, or the file holds no whole marker and the search
// finds nothing. The tightest case is the 40 bytes of WORK/TINY.DAT: with a seven-digit process id
// and a six-digit random number its marker takes 36.
struct MarkedFile {
    std::string path;  // below the image's root
    std::size_t size;
    // The closing # ends the path, so a path that is the beginning of another one does not match
    // inside the other's marker.
    std::string marker() const { return runTag() + path + "#"; }
};

// Fills the file with its marker over and over, so that a piece left behind anywhere in it can be
// found. The temporary stream is flushed and closed at the end of its statement, before the caller
// remounts or links the file.
void writeMarked(const LoopImage& image, const MarkedFile& file) {
    fs::create_directories((image.root() / file.path).parent_path());
    std::string contents;
    while (contents.size() < file.size) contents += file.marker();
    // Cuts the last repetition to the exact size: a 29-byte marker in a 100-byte file is written
    // four times (116 bytes) and cut back, which leaves three whole markers and a partial one.
    contents.resize(file.size);
    std::ofstream(image.root() / file.path, std::ios::binary) << contents;
}

std::string fileText(const fs::path& path) { return qn::test::readWholeFile(path); }

// Each marker's count in the raw image, with the file system unmounted.
std::map<std::string, std::size_t> countsOnDevice(LoopImage& image, const std::vector<MarkedFile>& files) {
    // Expects a mounted image and mounts it again before returning, so callers can go on using its
    // root. The checks are EXPECT because gtest's ASSERT macros need a function that returns void.
    std::map<std::string, std::size_t> counts;
    const std::string error = image.unmount();
    EXPECT_EQ(error, "");
    for (const MarkedFile& file : files) counts[file.path] = image.countInImage(file.marker());
    EXPECT_EQ(image.mount(), "");
    return counts;
}

// qn starts in WORK, so a bare *.* means the files there; the tests create that folder beforehand.
// With a wrapper, the wrapper becomes the program, followed by its own options, the qn binary and
// then qn's arguments.
QnResult runQn(const LoopImage& image, std::vector<std::string> args, std::vector<std::string> wrapper = {}) {
    QnRun run;
    run.env = qn::test::driveEnv(image.root());
    run.cwd = image.root() / "WORK";
    if (wrapper.empty()) {
        run.args = std::move(args);
    } else {
        run.program = wrapper.front();
        run.args.assign(wrapper.begin() + 1, wrapper.end());
        run.args.push_back(QN_BINARY);
        run.args.insert(run.args.end(), args.begin(), args.end());
    }
    return qn::test::runQn(run);
}

// Gives the name as qn prints it, with the image's root as drive C: WORK/A.DAT becomes
// C:\WORK\A.DAT.
std::string dosName(const MarkedFile& file) {
    std::string name = "C:\\" + file.path;
    for (char& c : name) c = c == '/' ? '\\' : c;
    return name;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, and that
// has to be the test itself.
#define SKIP_UNLESS_READY(image) \
    if (!(image).skipReason().empty()) GTEST_SKIP() << (image).skipReason()

// Root without CAP_SYS_ADMIN: every other right stays, so only the journal
// checkpoint is refused.
std::vector<std::string> withoutSysAdmin() {
    // Both sets have to lose the capability: when root executes a program, the kernel rebuilds its
    // permitted capabilities from the bounding and the inheritable set. The caller checks first
    // that setpriv is installed.
    return {qn::test::findTool("setpriv"), "--bounding-set=-sys_admin", "--inh-caps=-sys_admin"};
}

}  // namespace

// Each case writes marked files, proves that their markers are in the raw image, lets qn secure
// them and then expects a count of zero there. The first count is what gives the zero its meaning.
TEST(SecureReach, SecuredFilesLeaveNoMarkerOnTheDevice) {
    struct Case {
        const char* name;
        LoopImageSpec spec;
        std::vector<MarkedFile> files;
        std::function<void(const LoopImage&)> prepare;  // before the files are written
    };
    const std::vector<MarkedFile> usual = {{"WORK/A.DAT", 100}, {"WORK/B.DAT", 5000}, {"WORK/C.DAT", 70000}};
    // On btrfs, new files take the no-copy-on-write attribute from their folder, and it has no
    // reliable effect on a file that already has data. So the folder is marked while it is still
    // empty.
    const auto noCopyOnWrite = [](const LoopImage& image) {
        fs::create_directories(image.root() / "WORK");
        const qn::test::ToolResult marked =
            qn::test::runTool(qn::test::findTool("chattr"), {"+C", (image.root() / "WORK").string()});
        ASSERT_EQ(marked.status, 0) << marked.output;
    };
    // The ext4 cases differ in where copies of the contents may lie. With data=journal the file
    // data passes through the journal too; with inline_data a file as small as TINY.DAT is kept
    // inside its inode, so its bytes travel as metadata.
    const std::vector<Case> cases = {
        {"ext4, ordered", ext4(), usual, nullptr},
        {"ext4, data=journal, journal cleared", ext4("data=journal"), usual, nullptr},
        {"ext4, inline data, journal cleared",
         ext4("", {"inline_data"}),
         {{"WORK/B.DAT", 5000}, {"WORK/TINY.DAT", 40}},
         nullptr},
        {"xfs", xfs(), usual, nullptr},
        {"btrfs, no-copy-on-write folder", btrfs(), usual, noCopyOnWrite},
    };
    std::string skipped;  // the other cases still run
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopImage image(c.spec);
        // A missing requirement is noted and the loop goes on, because GTEST_SKIP here would end
        // the remaining cases as well.
        if (!image.skipReason().empty()) {
            skipped += std::string(c.name) + ": " + image.skipReason() + "; ";
            continue;
        }
        if (c.prepare) c.prepare(image);
        fs::create_directories(image.root() / "WORK");
        std::size_t bytes = 0;
        for (const MarkedFile& file : c.files) {
            writeMarked(image, file);
            bytes += file.size;
        }
        ASSERT_EQ(image.remount(), "");
        for (const auto& [path, count] : countsOnDevice(image, c.files)) {
            ASSERT_GT(count, 0U) << path << " never reached the device; the search would prove nothing";
        }

        const QnResult result = runQn(image, {"*.*", "/SEC", "NOQ"});

        std::string expected = "\r\n";
        // The lines are expected in the order of the case's list, so a new case should list its
        // files sorted by name, as these do.
        for (const MarkedFile& file : c.files) expected += clearedResultLine(dosName(file), "secured/erased.");
        // The byte total is the sum of the file sizes: 100 + 5000 + 70000 = 75100 for the usual
        // three, 5040 for the inline data case.
        expected += totalsLine(static_cast<long>(c.files.size()), "secured/erased.", std::to_string(bytes));
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.out, expected);
        // The search has to see the final state of the device. If the unmount fails, the counts
        // would mean nothing, so the test stops.
        ASSERT_EQ(image.unmount(), "");
        for (const MarkedFile& file : c.files) {
            EXPECT_EQ(image.countInImage(file.marker()), 0U) << file.path << " is still on the device";
        }
    }
    // Reported last, so the cases that could run have been checked. A failure in one of them still
    // makes the test fail, since gtest ranks it above a skip.
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// The opposite proof: qn refuses each file with its reason, and both the folder tree and the
// marker counts on the raw device stay the same.
TEST(SecureReach, FilesThatCannotBeSecuredAreLeftAsTheyWere) {
    struct Case {
        const char* name;
        LoopImageSpec spec;
        std::vector<MarkedFile> files;                  // the ones in WORK are erased
        // Runs after the writing, unlike in the test above, because the copy and the hard link
        // both need an existing B.DAT.
        std::function<void(const LoopImage&)> prepare;  // after the files are written
        const char* reason;
        bool unprivileged;
    };
    const std::vector<MarkedFile> two = {{"WORK/B.DAT", 5000}, {"WORK/C.DAT", 70000}};
    const auto reflinkCopy = [](const LoopImage& image) {
        // With "always", cp fails when it cannot share blocks instead of falling back to an
        // ordinary copy, so a success proves the sharing.
        const qn::test::ToolResult copied = qn::test::runTool(
            qn::test::findTool("cp"),
            {"--reflink=always", (image.root() / "WORK/B.DAT").string(), (image.root() / "WORK/C.DAT").string()});
        ASSERT_EQ(copied.status, 0) << copied.output;
    };
    const auto hardLink = [](const LoopImage& image) {
        // The second link lies outside WORK, so *.* does not match it and qn meets the file under
        // one name.
        fs::create_directories(image.root() / "BACKUP");
        fs::create_hard_link(image.root() / "WORK/B.DAT", image.root() / "BACKUP/B.DAT");
    };
    const std::vector<Case> cases = {
        {"btrfs, default", btrfs(), two, nullptr, "copy-on-write", false},
        // C.DAT becomes a reflinked copy of B.DAT: both share every block.
        {"xfs, reflinked pair", xfs(), {{"WORK/B.DAT", 5000}}, reflinkCopy, "shared blocks", false},
        {"ext4, hard link", ext4(), {{"WORK/B.DAT", 5000}}, hardLink, "other links", false},
        {"ext4, data=journal, unprivileged", ext4("data=journal"), two, nullptr, "in journal", true},
    };
    std::string skipped;  // the other cases still run
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unprivileged && qn::test::findTool("setpriv").empty()) {
            skipped += std::string(c.name) + ": setpriv is not installed; ";
            continue;
        }
        LoopImage image(c.spec);
        if (!image.skipReason().empty()) {
            skipped += std::string(c.name) + ": " + image.skipReason() + "; ";
            continue;
        }
        fs::create_directories(image.root() / "WORK");
        for (const MarkedFile& file : c.files) writeMarked(image, file);
        if (c.prepare) c.prepare(image);
        ASSERT_EQ(image.remount(), "");
        const std::map<std::string, std::size_t> before = countsOnDevice(image, c.files);
        for (const auto& [path, count] : before) ASSERT_GT(count, 0U) << path;
        // Taken after the counting, which unmounts and mounts the image, and compared below before
        // the next counting does so again.
        const std::string tree = qn::test::treeFingerprint(image.root());

        const QnResult result =
            runQn(image, {"*.*", "/SEC", "NOQ"}, c.unprivileged ? withoutSysAdmin() : std::vector<std::string>{});

        std::string expected = "\r\n";
        std::vector<std::string> names;
        // The names come from the folder and not from the case's list, because the reflinked C.DAT
        // is missing from that list: it holds B.DAT's marker, not one of its own. Directory order
        // is unspecified, hence the sort.
        for (const auto& entry : fs::directory_iterator(image.root() / "WORK")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            expected += clearedResultLine("C:\\WORK\\" + name, "\a*Not secured: " + std::string(c.reason) + "*");
        }
        // A refused file adds nothing to the totals, and the refusals turn the exit status to 1.
        expected += totalsLine(0, "secured/erased.", "0");
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(qn::test::treeFingerprint(image.root()), tree);
        EXPECT_EQ(countsOnDevice(image, c.files), before);
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// The same layout as the hard link case above, but without /SEC: the second link is no obstacle
// then.
TEST(SecureReach, HardLinkIsPlainlyErasedWithoutSecure) {
    LoopImage image(ext4());
    SKIP_UNLESS_READY(image);
    const MarkedFile file{"WORK/B.DAT", 5000};
    writeMarked(image, file);
    fs::create_directories(image.root() / "BACKUP");
    fs::create_hard_link(image.root() / file.path, image.root() / "BACKUP/B.DAT");
    // Read in advance, since the erased name can no longer be opened after the run.
    const std::string contents = fileText(image.root() / file.path);

    const QnResult result = runQn(image, {"*.*", "/NOQ"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "\r\n" + clearedResultLine("C:\\WORK\\B.DAT", "erased.") + totalsLine(1, "erased.", "5000"));
    EXPECT_FALSE(fs::exists(image.root() / file.path));
    EXPECT_EQ(fileText(image.root() / "BACKUP/B.DAT"), contents);  // only the named link went
}

// A.DAT has one link and B.DAT two, so a single run shows both forecasts.
TEST(SecureReach, DryRunTellsInAdvanceWhichFilesCanBeSecured) {
    LoopImage image(ext4());
    SKIP_UNLESS_READY(image);
    const std::vector<MarkedFile> files = {{"WORK/A.DAT", 5000}, {"WORK/B.DAT", 7000}};
    for (const MarkedFile& file : files) writeMarked(image, file);
    fs::create_directories(image.root() / "BACKUP");
    fs::create_hard_link(image.root() / "WORK/B.DAT", image.root() / "BACKUP/B.DAT");
    ASSERT_EQ(image.remount(), "");
    const std::map<std::string, std::size_t> before = countsOnDevice(image, files);
    const std::string tree = qn::test::treeFingerprint(image.root());

    const QnResult result = runQn(image, {"*.*", "/SEC", "NOE", "NOQ"});

    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // A.DAT counts as one file but with 0 bytes, as nothing is freed; B.DAT's refusal already sets
    // the exit status to 1.
    EXPECT_EQ(result.out, "\r\n" + clearedResultLine("C:\\WORK\\A.DAT", "secured/erased.(NOERASE)") +
                              clearedResultLine("C:\\WORK\\B.DAT", "\a*Not secured: other links*") +
                              totalsLine(1, "secured/erased.(NOERASE)", "0"));
    EXPECT_EQ(qn::test::treeFingerprint(image.root()), tree);
    EXPECT_EQ(countsOnDevice(image, files), before);
}

TEST(SecureReach, MixedRunSecuresWhatItCanAndCountsOnlyThat) {
    LoopImage image(btrfs());
    SKIP_UNLESS_READY(image);
    if (qn::test::findTool("chattr").empty()) GTEST_SKIP() << "chattr is not installed";
    fs::create_directories(image.root() / "WORK");
    fs::create_directories(image.root() / "SAFE");
    // Only SAFE gets the attribute. WORK keeps the btrfs default, so one run meets both kinds of
    // folder on the same file system.
    const qn::test::ToolResult marked =
        qn::test::runTool(qn::test::findTool("chattr"), {"+C", (image.root() / "SAFE").string()});
    ASSERT_EQ(marked.status, 0) << marked.output;
    const std::vector<MarkedFile> secured = {{"SAFE/A.DAT", 100}, {"SAFE/B.DAT", 5000}, {"SAFE/C.DAT", 70000}};
    // Copied on write: D.DAT in data blocks, E.DAT (small) inside the metadata.
    const std::vector<MarkedFile> kept = {{"WORK/D.DAT", 5000}, {"WORK/E.DAT", 100}};
    std::vector<MarkedFile> all = secured;
    all.insert(all.end(), kept.begin(), kept.end());
    for (const MarkedFile& file : all) writeMarked(image, file);
    ASSERT_EQ(image.remount(), "");
    for (const auto& [path, count] : countsOnDevice(image, all)) ASSERT_GT(count, 0U) << path;

    // The first pattern names its folder in full, the second applies to the current folder, WORK.
    // The result lines follow that order, and the total of 75100 bytes leaves out the 5100 of
    // D.DAT and E.DAT.
    const QnResult result = runQn(image, {"C:\\SAFE\\*.*", "*.*", "/SEC", "NOQ"});

    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_EQ(result.out, "\r\n" + clearedResultLine("C:\\SAFE\\A.DAT", "secured/erased.") +
                              clearedResultLine("C:\\SAFE\\B.DAT", "secured/erased.") +
                              clearedResultLine("C:\\SAFE\\C.DAT", "secured/erased.") +
                              clearedResultLine("C:\\WORK\\D.DAT", "\a*Not secured: copy-on-write*") +
                              clearedResultLine("C:\\WORK\\E.DAT", "\a*Not secured: copy-on-write*") +
                              totalsLine(3, "secured/erased.", "75100"));
    // Rebuilds the contents just as writeMarked made them and compares every byte. This reads
    // through the mounted file system, so it has to come before the unmount below.
    for (const MarkedFile& file : kept) {
        std::string contents;
        while (contents.size() < file.size) contents += file.marker();
        contents.resize(file.size);
        EXPECT_EQ(fileText(image.root() / file.path), contents) << file.path;
    }
    ASSERT_EQ(image.unmount(), "");
    for (const MarkedFile& file : secured) EXPECT_EQ(image.countInImage(file.marker()), 0U) << file.path;
    // btrfs copies the metadata that holds E.DAT whenever it rewrites it,
    // and reuses the old copies' blocks: only "still there" holds.
    for (const MarkedFile& file : kept) EXPECT_GT(image.countInImage(file.marker()), 0U) << file.path;
}

// The failure path: error numbers, trapping, the report text and status 255,
// the end of the process, and the process services.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "PlatformTestSupport.h"
#include "platform/RunFailure.h"
#include "support/QnProcess.h"

namespace fs = std::filesystem;
using qn::test::failureOf;
using qn::test::openFileSystem;
using qn::test::TestTree;
using qn::test::trappedError;
namespace DosError = qn::DosError;

namespace {

TEST(ErrorTexts, EveryNumberHasItsTextAndUnknownOnesReadAsDeviceErrors) {
    // 99 has no text of its own and must read like 57, so a report still gets words for a number
    // outside the table.
    const std::pair<int, const char*> texts[] = {
        {5, "Illegal function call"},   {52, "Bad file name or number"}, {53, "File not found"},
        {55, "File already open"},      {57, "Device I/O error"},        {61, "Disk full"},
        {64, "Bad file name"},          {67, "Too many files"},          {68, "Device unavailable"},
        {70, "Permission denied"},      {71, "Disk not ready"},          {72, "Disk-media error"},
        {75, "Path/File access error"}, {76, "Path not found"},          {99, "Device I/O error"},
    };
    for (const auto& [error, text] : texts) EXPECT_EQ(qn::dosErrorText(error), text) << error;
}

TEST(FailureReport, NamesTheOperationThePathAndTheHostReason) {
    EXPECT_EQ(qn::failureReportText({75, "deleteFile", "C:\\WORK\\A.BAK", "Operation not permitted"}),
              "Path/File access error in deleteFile C:\\WORK\\A.BAK (Operation not permitted)");
    // With an empty path the report drops both the path and its space, so one blank stands before
    // the bracket.
    EXPECT_EQ(qn::failureReportText({5, "findNext", "", "no search was started"}),
              "Illegal function call in findNext (no search was started)");
}

class Failures : public ::testing::Test {
protected:
    TestTree c;
};

TEST_F(Failures, UntrappedFailureThrowsWhatTheLayerKnows) {
    c.writeFile("W/RO.TXT", "ro");
    fs::permissions(c / "W/RO.TXT", fs::perms::owner_write, fs::perm_options::remove);
    auto fs = openFileSystem(c, "W");

    // The report keeps the path as the caller spelled it, here the relative name and not
    // C:\W\RO.TXT.
    const qn::RunFailure readOnly = failureOf([&] { fs->deleteFile("RO.TXT"); });
    EXPECT_EQ(qn::failureReportText(readOnly), "Path/File access error in deleteFile RO.TXT (the file is read-only)");

    const qn::RunFailure missing = failureOf([&] { fs->deleteFile("C:\\W\\GONE.TXT"); });
    EXPECT_EQ(missing.error, DosError::FileNotFound);
    EXPECT_EQ(missing.path, "C:\\W\\GONE.TXT");
    EXPECT_EQ(missing.reason, std::strerror(ENOENT));

    // The open of a read-only file succeeds; the refusal comes at the write. writeAt gets just a
    // number, so the path in its report has to come from the open.
    fs->openBinary("C:\\W\\RO.TXT", 1);
    const qn::RunFailure write = failureOf([&] { fs->writeAt(1, 1, "s"); });
    EXPECT_EQ(qn::failureReportText(write), "Path/File access error in writeAt C:\\W\\RO.TXT (the file is read-only)");
}

TEST_F(Failures, TrappingRecordsTheNumberReturnsEmptyAndEveryChangeResetsIt) {
    c.writeFile("A.TXT", "a");
    auto fs = openFileSystem(c);
    // With trapping on, a failing call returns and leaves its number in lastError; the string
    // results are empty. The Q: search leaves 68, and the failed create below replaces it with 76.
    fs->setErrorTrapping(qn::ErrorTrapping::On);
    EXPECT_EQ(fs->findFirst("Q:\\*.*"), "");
    EXPECT_EQ(fs->lastError(), DosError::DeviceUnavailable);
    EXPECT_EQ(fs->currentDirectory("Q"), "");
    fs->createForOutput("C:\\NOSUCH\\!ERASE!.ME!", 1);
    EXPECT_EQ(fs->lastError(), DosError::PathNotFound);
    EXPECT_EQ(fs->freeFileNumber(), 1);  // the failed create holds no number
    // Setting the mode clears the number even when trapping is already on, so an old error can't
    // be taken for a new one.
    fs->setErrorTrapping(qn::ErrorTrapping::On);
    EXPECT_EQ(fs->lastError(), 0);
    // This delete fails and records a number, which switching off then clears. Hence trappedError
    // has to read lastError before it turns trapping off.
    fs->deleteFile("C:\\NONE.TXT");
    fs->setErrorTrapping(qn::ErrorTrapping::Off);
    EXPECT_EQ(fs->lastError(), 0);
    EXPECT_THROW(fs->deleteFile("C:\\NONE.TXT"), qn::RunFailure);
    EXPECT_TRUE(c.exists("A.TXT"));
}

TEST_F(Failures, ExitProcessUnwindsWithTheStatus) {
    auto fs = openFileSystem(c);
    try {
        // The exit is an exception, so the stack unwinds and destructors run first. The return in
        // the handler keeps a good run away from the ADD_FAILURE below.
        fs->exitProcess(7);
    } catch (const qn::RunExit& exit) {
        EXPECT_EQ(exit.status, 7);
        return;
    }
    ADD_FAILURE() << "exitProcess returned";
}

TEST_F(Failures, ReadOnlyFileSystemGives70) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
    c.makeDirectory("MNT");
    const std::string mountPoint = (c / "MNT").string();
    if (mount("qn-test", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount tmpfs: " << std::strerror(errno);
    }
    // Created after the mount succeeded, so it undoes just a live mount, also when the ASSERT
    // below returns early. Locals die before the fixture's members, so the mount is gone before
    // the tree is. MNT_DETACH works even while something still holds the mount busy.
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    c.writeFile("MNT/OLD.TXT", "old");
    ASSERT_EQ(mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);

    auto fs = openFileSystem(c);
    EXPECT_EQ(trappedError(*fs, [&] { fs->createForOutput("C:\\MNT\\!ERASE!.ME!", 1); }), DosError::PermissionDenied);
    EXPECT_EQ(trappedError(*fs, [&] { fs->openBinary("C:\\MNT\\OLD.TXT", 1); }), DosError::PermissionDenied);
    EXPECT_EQ(trappedError(*fs, [&] { fs->deleteFile("C:\\MNT\\OLD.TXT"); }), DosError::PermissionDenied);
    // The missing name gives 70 here, where a writable folder gives 53.
    EXPECT_EQ(trappedError(*fs, [&] { fs->deleteFile("C:\\MNT\\NONE.TXT"); }), DosError::PermissionDenied);

    // The probe: its trapped create fails, then the untrapped delete of the
    // scratch file reports why the create failed, not the missing name.
    EXPECT_EQ(trappedError(*fs, [&] { fs->createForOutput("C:\\MNT\\!ERASE!.ME!", 1); }), DosError::PermissionDenied);
    // The failed create holds no number, so this close has nothing to do; trapping is off by now
    // and an error would throw.
    fs->closeFile(1);
    const qn::RunFailure probe = failureOf([&] { fs->deleteFile("C:\\MNT\\!ERASE!.ME!"); });
    EXPECT_EQ(qn::failureReportText(probe),
              "Permission denied in createForOutput C:\\MNT\\!ERASE!.ME! (" + std::string(std::strerror(EROFS)) + ")");
    EXPECT_EQ(c.readFile("MNT/OLD.TXT"), "old");
}

TEST(ProcessServices, CommandTailAndEnvironment) {
    TestTree c;
    struct Case {
        std::vector<std::string> arguments;
        std::string tail;
    };
    // The arguments are joined with one space and raised to upper case. Blanks at the very start
    // go, inner ones and the tab stay; a carriage return ends the tail, so "more" is lost together
    // with "after". The byte E4 and the braces stay as they are.
    const Case cases[] = {
        {{"*.bak", "c:\\tmp\\x.y", "/noq"}, "*.BAK C:\\TMP\\X.Y /NOQ"},
        {{"  lead", "two  spaces", "\ttab"}, "LEAD TWO  SPACES \tTAB"},
        {{"before\rafter", "more"}, "BEFORE"},
        {{"\xE4mlaut", "{x}"}, "\xE4MLAUT {X}"},
        {{}, ""},
    };
    for (const Case& k : cases) {
        auto fs = openFileSystem(c, "", {{"QN", "noq sec"}}, k.arguments);
        EXPECT_EQ(fs->commandTail(), k.tail);
        EXPECT_EQ(fs->environmentValue("QN"), "noq sec");
        EXPECT_EQ(fs->environmentValue("qn"), "");
        EXPECT_EQ(fs->environmentValue("QN_DRIVE_C"), c.root().string());
    }
}

// The whole program: a failure ends it with the report and status 255.
TEST(FailureThroughTheProgram, ReportAndStatus255) {
    TestTree c;
    c.writeFile("RO.TXT", "ro");
    fs::permissions(c / "RO.TXT", fs::perms::owner_write, fs::perm_options::remove);
    qn::test::QnRun run;
    run.args = {"RO.TXT", "/SEC"};
    run.env = qn::test::driveEnv(c.root());
    run.cwd = c.root();
    const qn::test::QnResult readOnly = qn::test::runQn(run);
    EXPECT_EQ(readOnly.status, 255);
    // The report stands on a line of its own between CR LF pairs and shows the full DOS path,
    // though the argument was the bare name.
    EXPECT_NE(readOnly.out.find("\r\nPath/File access error in writeAt C:\\RO.TXT (the file is read-only)\r\n"),
              std::string::npos)
        << readOnly.out;
    EXPECT_EQ(c.readFile("RO.TXT"), "ro");

    // The environment still maps C: to the first tree, so this working directory lies on no drive.
    // The start fails with 68, and the report shows the host path.
    TestTree elsewhere;
    run.args = {"*.*", "/NOQ"};
    run.cwd = elsewhere.root();
    const qn::test::QnResult outside = qn::test::runQn(run);
    EXPECT_EQ(outside.status, 255);
    EXPECT_NE(outside.out.find("Device unavailable in start " + elsewhere.root().string()), std::string::npos)
        << outside.out;
}

}  // namespace

// Searches and the existence test on real folders: which entries count, the
// order, the snapshot, and the case rules for names.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PlatformTestSupport.h"
#include "platform/RunFailure.h"

namespace fs = std::filesystem;
using qn::test::openFileSystem;
using qn::test::searchAll;
using qn::test::TestTree;
using qn::test::trappedError;
using Names = std::vector<std::string>;

namespace {

void makeSocket(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. The strict less-than leaves room for the closing zero that
    // strcpy adds.
    ASSERT_LT(path.string().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, path.c_str());
    // bind makes the entry in the folder; it stays after the descriptor is closed.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
    close(fd);
}

// One folder with every kind of entry a search must sort out.
class Search : public ::testing::Test {
protected:
    TestTree c;

    void SetUp() override {
        // On Linux a backslash, "*" and "?" are legal in names, but a DOS path can't spell them,
        // so the searches below must leave those three out.
        for (const char* name : {"A.TXT", "AB.TXT", "ABC.TXT", "b.txt", "README", "notes.tar.gz", ".hidden.txt",
                                 "back\\slash.txt", "st*r.txt", "qu?st.txt", "READONLY.TXT"}) {
            c.writeFile(std::string("D/") + name, name);
        }
        fs::permissions(c / "D/READONLY.TXT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        c.writeFile("TARGET.TXT", "target");
        fs::create_symlink(c / "TARGET.TXT", c / "D/link.txt");
        // NOWHERE doesn't exist, so this link points at nothing.
        fs::create_symlink(c / "NOWHERE", c / "D/dangling.txt");
        ASSERT_EQ(mkfifo((c / "D/fifo.txt").c_str(), 0644), 0);
        makeSocket(c / "D/sock.txt");
        c.makeDirectory("D/SUB.TXT");
    }
};

TEST_F(Search, ListsOrdinaryFilesOnlyInByteOrder) {
    auto fs = openFileSystem(c);
    struct Case {
        const char* spec;
        Names names;
    };
    // Upper case sorts before lower, so b.txt follows README. "?" may match no character: A?.TXT
    // takes A.TXT and AB.TXT. "*" without a dot takes names without an extension, hence README
    // alone; in notes.tar.gz the last dot starts the extension. A spec ending in the backslash
    // means *.*. Missing folders give an empty list and no throw, though trapping is off.
    const Case cases[] = {
        {"C:\\D\\*.*", {"A.TXT", "AB.TXT", "ABC.TXT", "README", "READONLY.TXT", "b.txt", "notes.tar.gz"}},
        {"C:\\D\\", {"A.TXT", "AB.TXT", "ABC.TXT", "README", "READONLY.TXT", "b.txt", "notes.tar.gz"}},
        {"C:\\D\\A?.TXT", {"A.TXT", "AB.TXT"}},
        {"C:\\D\\*", {"README"}},
        {"C:\\D\\*.TXT", {"A.TXT", "AB.TXT", "ABC.TXT", "READONLY.TXT", "b.txt"}},
        {"C:\\D\\*.GZ", {"notes.tar.gz"}},
        {"C:\\D\\B.TXT", {"b.txt"}},
        {"C:\\D\\LINK.TXT", {}},
        {"C:\\D\\FIFO.TXT", {}},
        {"C:\\D\\SUB.TXT", {}},
        {"C:\\D\\.HIDDEN.TXT", {}},
        {"C:\\D\\NOSUCH\\*.*", {}},
        {"C:\\NOSUCH\\*.*", {}},
    };
    for (const Case& k : cases) EXPECT_EQ(searchAll(*fs, k.spec), k.names) << k.spec;
}

TEST_F(Search, RelativeSpecsAndDriveOnlySpecsUseTheCurrentDirectory) {
    auto fs = openFileSystem(c, "D");
    EXPECT_EQ(searchAll(*fs, "A*.*"), (Names{"A.TXT", "AB.TXT", "ABC.TXT"}));
    EXPECT_EQ(searchAll(*fs, "C:A?.TXT"), (Names{"A.TXT", "AB.TXT"}));
    // The root holds one ordinary file, TARGET.TXT; the folder D doesn't count.
    EXPECT_EQ(searchAll(*fs, "..\\*.TXT"), (Names{"TARGET.TXT"}));
    EXPECT_EQ(searchAll(*fs, "\\*.*"), (Names{"TARGET.TXT"}));
    // A drive alone lists the current folder, the same seven names as *.* above.
    EXPECT_EQ(searchAll(*fs, "C:").size(), 7u);
}

TEST_F(Search, ExistenceTestSeesEveryEntryButFolders) {
    auto fs = openFileSystem(c, "D");
    struct Case {
        const char* path;
        bool exists;
    };
    // Links, even dangling ones, FIFOs, sockets and hidden files count here, unlike in a search;
    // folders don't. A wildcard asks whether anything matches. A bad drive, a missing folder or a
    // file used as a folder answers false without a throw.
    const Case cases[] = {
        {"C:\\D\\A.TXT", true},        {"A.TXT", true},
        {"C:\\D\\.HIDDEN.TXT", true},  {"C:\\D\\LINK.TXT", true},
        {"C:\\D\\DANGLING.TXT", true}, {"C:\\D\\FIFO.TXT", true},
        {"C:\\D\\SOCK.TXT", true},     {"C:\\D\\READONLY.TXT", true},
        {"C:\\D\\SUB.TXT", false},     {"C:\\D\\NONE.TXT", false},
        {"C:\\D\\*.TXT", true},        {"C:\\D\\NONE.*", false},
        {"C:\\D\\NOSUCH\\*.*", false}, {"C:\\NOSUCH\\A.TXT", false},
        {"Q:\\A.TXT", false},          {"1:\\A.TXT", false},
        {"C:\\D\\A.TXT\\X", false},
    };
    for (const Case& k : cases) EXPECT_EQ(fs->fileExists(k.path), k.exists) << k.path;
}

TEST_F(Search, FolderWithOnlyAHiddenFileOrALinkIsNotEmptyButOnlySubfoldersIs) {
    c.writeFile("DOT/.profile", "x");
    c.makeDirectory("LNK");
    fs::create_symlink(c / "TARGET.TXT", c / "LNK/l");
    c.makeDirectory("DIRS/INNER");
    auto fs = openFileSystem(c);
    // A hidden file or a link makes *.* true though the searches below list nothing, so an empty
    // search doesn't prove an empty folder.
    EXPECT_TRUE(fs->fileExists("C:\\DOT\\*.*"));
    EXPECT_TRUE(fs->fileExists("C:\\LNK\\*.*"));
    // A subfolder alone leaves the answer false, so false doesn't mean that the folder holds
    // nothing.
    EXPECT_FALSE(fs->fileExists("C:\\DIRS\\*.*"));
    EXPECT_EQ(searchAll(*fs, "C:\\DOT\\*.*"), Names{});
    EXPECT_EQ(searchAll(*fs, "C:\\LNK\\*.*"), Names{});
}

TEST_F(Search, SnapshotIgnoresNewNamesAndSurvivesDeletes) {
    auto fs = openFileSystem(c);
    EXPECT_EQ(fs->findFirst("C:\\D\\A*.*"), "A.TXT");
    // The probe's scratch file and any other new name come after the start.
    c.writeFile("D/AA.TXT", "new");
    fs->createForOutput("C:\\D\\!ERASE!.ME!", 2);
    fs->closeFile(2);
    fs->deleteFile("C:\\D\\A.TXT");
    // AA.TXT matches A*.* and sorts before AB.TXT, so a listing read afresh would return it here.
    EXPECT_EQ(fs->findNext(), "AB.TXT");
    fs->deleteFile("C:\\D\\AB.TXT");
    EXPECT_EQ(fs->findNext(), "ABC.TXT");
    // Past the end, a repeated call gives the empty name again and no error.
    EXPECT_EQ(fs->findNext(), "");
    EXPECT_EQ(fs->findNext(), "");
    EXPECT_TRUE(c.exists("D/AA.TXT"));
    EXPECT_TRUE(c.exists("D/!ERASE!.ME!"));
}

TEST_F(Search, FailuresOfTheSearchItself) {
    auto fs = openFileSystem(c);
    // No findFirst has run yet, so there is nothing to continue.
    EXPECT_EQ(trappedError(*fs, [&] { fs->findNext(); }), qn::DosError::IllegalFunctionCall);
    EXPECT_EQ(trappedError(*fs, [&] { EXPECT_EQ(fs->findFirst("Q:\\*.*"), ""); }), qn::DosError::DeviceUnavailable);
    // A missing folder is an empty result with error 0, while an unknown drive is an error. A file
    // in the place of a folder counts as missing.
    EXPECT_EQ(trappedError(*fs, [&] { EXPECT_EQ(fs->findFirst("C:\\NOSUCH\\*.*"), ""); }), 0);
    EXPECT_EQ(trappedError(*fs, [&] { EXPECT_EQ(fs->findFirst("C:\\D\\A.TXT\\*.*"), ""); }), 0);
}

// Two names that differ only in case are two files.
class CaseRule : public ::testing::Test {
protected:
    TestTree c;
};

TEST_F(CaseRule, ANameWithoutWildcardsNamesOneFileExactFirst) {
    c.writeFile("X/DUP.TXT", "upper");
    c.writeFile("X/dup.txt", "lower");
    c.writeFile("X/Mixed.txt", "mixed");
    c.writeFile("X/mixed.txt", "mixed2");
    auto fs = openFileSystem(c);
    // An exact match ends the choice: dup.txt isn't returned as well.
    EXPECT_EQ(searchAll(*fs, "C:\\X\\DUP.TXT"), Names{"DUP.TXT"});
    // Neither name is exact. M is hex 4D and m is hex 6D, so Mixed.txt comes first in byte order
    // and is the one taken.
    EXPECT_EQ(searchAll(*fs, "C:\\X\\MIXED.TXT"), Names{"Mixed.txt"});
    EXPECT_EQ(searchAll(*fs, "C:\\X\\*.TXT"), (Names{"DUP.TXT", "Mixed.txt", "dup.txt", "mixed.txt"}));
}

TEST_F(CaseRule, StoredNamesAreUsedExactly) {
    c.writeFile("X/A.BAK", "upper");
    c.writeFile("X/a.bak", "lower");
    auto fs = openFileSystem(c);
    ASSERT_EQ(fs->findFirst("C:\\X\\*.BAK"), "A.BAK");
    fs->openBinary("C:\\X\\A.BAK", 1);
    fs->writeAt(1, 1, "ss");
    fs->closeFile(1);
    fs->deleteFile("C:\\X\\A.BAK");
    // The verify of the deleted name must not see its twin.
    EXPECT_FALSE(fs->fileExists("C:\\X\\A.BAK"));
    EXPECT_EQ(c.readFile("X/a.bak"), "lower");
    // A second delete must fail and not fall back to a.bak, which would match in the other case.
    EXPECT_EQ(qn::test::trappedError(*fs, [&] { fs->deleteFile("C:\\X\\A.BAK"); }), qn::DosError::FileNotFound);
    EXPECT_EQ(c.readFile("X/a.bak"), "lower");

    // The search goes on from its snapshot and hands out the stored spelling, which then picks
    // exactly that file.
    ASSERT_EQ(fs->findNext(), "a.bak");
    fs->deleteFile("C:\\X\\a.bak");
    EXPECT_FALSE(fs->fileExists("C:\\X\\a.bak"));
}

TEST_F(CaseRule, TypedNamesMatchInEitherCaseAndKeepTheirFileAfterADelete) {
    c.writeFile("work/Sub/note.txt", "lower");
    c.writeFile("work/Sub/Note.txt", "capital");
    c.writeFile("work/Sub/readme.txt", "readme");
    auto fs = openFileSystem(c);
    EXPECT_TRUE(fs->fileExists("C:\\WORK\\SUB\\README.TXT"));
    fs->openBinary("C:\\WORK\\SUB\\README.TXT", 1);
    fs->writeAt(1, 1, "R");
    fs->closeFile(1);
    EXPECT_EQ(c.readFile("work/Sub/readme.txt"), "Readme");
    // openBinary creates a missing file, so a failed match would show up as a new README.TXT.
    EXPECT_FALSE(c.exists("work/Sub/README.TXT"));

    // "NOTE.TXT" takes the first in byte order, and keeps meaning it.
    fs->deleteFile("C:\\WORK\\SUB\\NOTE.TXT");
    EXPECT_FALSE(c.exists("work/Sub/Note.txt"));
    // Looked up afresh, NOTE.TXT would now match note.txt; it still means the deleted Note.txt.
    EXPECT_FALSE(fs->fileExists("C:\\WORK\\SUB\\NOTE.TXT"));
    EXPECT_EQ(c.readFile("work/Sub/note.txt"), "lower");
}

TEST_F(CaseRule, FoldersMatchExactFirstThenInEitherCase) {
    c.makeDirectory("proj/Sub");
    c.makeDirectory("PROJ");
    c.makeDirectory("data/Sub");
    auto fs = openFileSystem(c);
    fs->changeDirectory("C:\\PROJ");
    EXPECT_EQ(fs->currentDirectory(""), "C:\\PROJ");
    // proj matches exactly and wins over PROJ. SUB has no exact match and takes Sub; the stored
    // spelling is reported.
    fs->changeDirectory("C:\\proj\\SUB");
    EXPECT_EQ(fs->currentDirectory(""), "C:\\proj\\Sub");
    // Neither exact: the first in byte order.
    fs->changeDirectory("C:\\Proj");
    EXPECT_EQ(fs->currentDirectory(""), "C:\\PROJ");
    fs->changeDirectory("C:\\DATA\\SUB");
    EXPECT_EQ(fs->currentDirectory(""), "C:\\data\\Sub");
}

TEST_F(CaseRule, TheScratchNameNeverLandsOnAUsersFileOfAnotherCase) {
    c.writeFile("X/!erase!.me!", "user data");
    c.makeDirectory("Y");
    // The folder must have the same fingerprint once the scratch file has come and gone.
    const std::string before = qn::test::treeFingerprint(c / "X");
    auto fs = openFileSystem(c);
    // Made beside the twin, deleted by exactly its name: the twin stays.
    fs->createForOutput("C:\\X\\!ERASE!.ME!", 3);
    fs->closeFile(3);
    EXPECT_TRUE(c.exists("X/!ERASE!.ME!"));
    fs->deleteFile("C:\\X\\!ERASE!.ME!");
    EXPECT_EQ(qn::test::treeFingerprint(c / "X"), before);

    // Also when the twin only appears after the create.
    fs->createForOutput("C:\\Y\\!ERASE!.ME!", 3);
    fs->closeFile(3);
    // With the twin in place, a delete that ignored case could take either file.
    c.writeFile("Y/!erase!.me!", "user data");
    fs->deleteFile("C:\\Y\\!ERASE!.ME!");
    EXPECT_FALSE(c.exists("Y/!ERASE!.ME!"));
    EXPECT_EQ(c.readFile("Y/!erase!.me!"), "user data");
}

}  // namespace

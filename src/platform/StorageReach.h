#pragma once
// Whether an overwrite in place reaches every copy of a file's contents on
// Linux: the file system's type (fstatfs), its mount options
// (/proc/self/mountinfo), the file's flags and extent map (ioctl), and the
// ext4 journal checkpoint that removes journal copies. Facts about a folder
// and a device are read once per run.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/OverwriteReach.h"

namespace qn {

// One stretch of the file on the device, in bytes.
struct Extent {
    std::uint64_t logical = 0;
    std::uint64_t physical = 0;
    std::uint64_t length = 0;
    std::uint32_t flags = 0;  // FIEMAP_EXTENT_*, or-ed over merged stretches
};
using ExtentMap = std::vector<Extent>;

// What the file systems QN knows do with an overwrite.
enum class StoreKind {
    ExtFamily,      // ext2, ext3, ext4: in place; the journal may hold data
    Xfs,            // in place unless blocks are shared
    Btrfs,          // copy-on-write unless the file is marked no-copy-on-write
    Memory,         // tmpfs, ramfs: pages in memory, in place
    Fat,            // vfat, exfat: in place
    CopyOnWrite,    // zfs, bcachefs
    LogStructured,  // f2fs, nilfs2
    Network,
    Fuse,
    Overlay,
    Unknown,
};

StoreKind storeKindOf(std::int64_t fileSystemMagic);

// The superblock options of the mount of device (major:minor) in a
// mountinfo text; empty when no line holds it.
std::string superOptionsOf(const std::string& mountInfo, dev_t device);
bool hasOption(const std::string& options, const std::string& option);

// An extent map, merged where stretches follow each other on the file and
// the device alike, so that the same placement compares equal however the
// file system splits it. nullopt: the file system keeps no map.
std::optional<ExtentMap> readExtentMap(int fd, std::uint64_t size, int& hostErrno);

// After the flush: every byte that had a place before still has it.
bool keptItsPlace(const ExtentMap& before, const ExtentMap& after);

class StorageReach {
public:
    struct Assessment {
        OverwriteReach reach = OverwriteReach::UnknownFileSystem;
        std::optional<ExtentMap> before;  // when the file system keeps a map
    };

    // fileFd: the file opened read-only; folderFd: its folder (O_PATH).
    // hostErrno is set when a system call failed unexpectedly.
    Assessment assess(int folderFd, dev_t folderDevice, int fileFd, const struct stat& file, int& hostErrno);
    OverwriteReach confirm(int fileFd, std::uint64_t size, const std::optional<ExtentMap>& before, int& hostErrno);
    // Checkpoints the journal of the file system that holds folder and
    // zeroes it; EveryCopy when done.
    OverwriteReach clearJournal(int folderFd, dev_t folderDevice, int& hostErrno);

private:
    enum class JournalClearing { Untested, Allowed, Refused, NoJournal };
    struct DeviceFacts {
        StoreKind kind = StoreKind::Unknown;
        bool journalsAllData = false;  // ext4 data=journal
        JournalClearing clearing = JournalClearing::Untested;
        FileDescriptor journalFd;  // a folder opened for reading, for the checkpoint
    };

    DeviceFacts& factsOf(int fd, dev_t device, int& hostErrno);
    OverwriteReach journalReach(DeviceFacts& facts, int fileFd);

    std::map<dev_t, DeviceFacts> devices_;
    std::optional<std::string> mountInfo_;  // read at the first ext file system
};

}  // namespace qn

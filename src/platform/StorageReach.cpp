/*
 * Judges whether overwriting a file in place reaches every stored copy of its contents, and checks
 * the result afterwards. assess goes from the general to the particular: file-system type, size
 * and links, inode flags, extent map and last the journal. The map it returns goes to confirm,
 * which reads the map again after the flush and compares the placement. clearJournal has the ext4
 * journal written out and zeroed. Facts about a device are kept in devices_, so a journal found
 * missing by assess spares clearJournal the request.
 */
#include "platform/StorageReach.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace qn {

namespace {

// The ext4 journal checkpoint; the kernel exports neither the request nor
// its flags to user space.
constexpr unsigned long Ext4IocCheckpoint = 0x4004662B;  // _IOW('f', 43, __u32)
constexpr std::uint32_t CheckpointZeroOut = 2;           // write zeroes over the journal once flushed
constexpr std::uint32_t CheckpointDryRun = 4;            // only check that the checkpoint is allowed

struct KnownStore {
    std::uint32_t magic;  // statfs f_type
    StoreKind kind;
};

// The file-system types whose behaviour on an overwrite is known. Anything
// else cannot be vouched for.
constexpr std::array KnownStores = {
    KnownStore{0xEF53, StoreKind::ExtFamily},          // ext2, ext3, ext4
    KnownStore{0x58465342, StoreKind::Xfs},            //
    KnownStore{0x9123683E, StoreKind::Btrfs},          //
    KnownStore{0x01021994, StoreKind::Memory},         // tmpfs
    KnownStore{0x858458F6, StoreKind::Memory},         // ramfs
    KnownStore{0x00004D44, StoreKind::Fat},            // vfat, msdos
    KnownStore{0x2011BAB0, StoreKind::Fat},            // exfat
    KnownStore{0x2FC12FC1, StoreKind::CopyOnWrite},    // zfs
    KnownStore{0xCA451A4E, StoreKind::CopyOnWrite},    // bcachefs
    KnownStore{0xF2F52010, StoreKind::LogStructured},  // f2fs
    KnownStore{0x00003434, StoreKind::LogStructured},  // nilfs2
    KnownStore{0x00006969, StoreKind::Network},        // nfs
    KnownStore{0x0000517B, StoreKind::Network},        // smb
    KnownStore{0xFF534D42, StoreKind::Network},        // cifs
    KnownStore{0xFE534D42, StoreKind::Network},        // smb2
    KnownStore{0x00C36400, StoreKind::Network},        // ceph
    KnownStore{0x01021997, StoreKind::Network},        // 9p
    KnownStore{0x5346414F, StoreKind::Network},        // afs
    KnownStore{0x6B414653, StoreKind::Network},        // kafs
    KnownStore{0x73757245, StoreKind::Network},        // coda
    KnownStore{0x65735546, StoreKind::Fuse},           //
    KnownStore{0x794C7630, StoreKind::Overlay},        //
};

// What the file system alone says, before the file is looked at.
OverwriteReach reachOfKind(StoreKind kind) {
    switch (kind) {
    case StoreKind::ExtFamily:
    case StoreKind::Xfs:
    case StoreKind::Btrfs:
    case StoreKind::Memory:
    case StoreKind::Fat:
        // Only a first answer for these kinds: assess can still turn it down for links, inode
        // flags, extents or the journal.
        return OverwriteReach::EveryCopy;
    case StoreKind::CopyOnWrite:
        return OverwriteReach::CopyOnWrite;
    case StoreKind::LogStructured:
        return OverwriteReach::LogStructured;
    case StoreKind::Network:
        return OverwriteReach::NetworkFileSystem;
    case StoreKind::Fuse:
        return OverwriteReach::FuseFileSystem;
    case StoreKind::Overlay:
        return OverwriteReach::Overlay;
    case StoreKind::Unknown:
        break;
    }
    return OverwriteReach::UnknownFileSystem;
}

// A stretch whose place the file system has not chosen yet holds no old
// bytes on the device.
bool isPlaced(const Extent& extent) { return (extent.flags & FIEMAP_EXTENT_UNKNOWN) == 0; }

// A file with more extents takes several calls, each starting where the last extent ended: 70
// extents come as 32, 32 and 6.
constexpr std::size_t ExtentsPerCall = 32;

// The fixed part of the kernel's struct fiemap, whose flexible array of
// extents follows it in the same buffer.
struct FiemapHeader {
    std::uint64_t start;
    std::uint64_t length;
    std::uint32_t flags;
    std::uint32_t mappedExtents;
    std::uint32_t extentCount;
    std::uint32_t reserved;
};
// The header is copied over the start of the buffer and the extents are read from sizeof(fiemap)
// on, so both sizes must agree. This checks the size only; the order of the fields has to be kept
// by hand.
static_assert(sizeof(FiemapHeader) == sizeof(fiemap));

}  // namespace

StoreKind storeKindOf(std::int64_t fileSystemMagic) {
    // Where f_type is a signed 32-bit number, a magic with its top bit set, such as 0x9123683E,
    // becomes negative and is widened to 0xFFFFFFFF9123683E. Cutting it back to 32 bits makes it
    // match the table.
    const auto magic = static_cast<std::uint32_t>(fileSystemMagic);
    const auto* known = std::find_if(KnownStores.begin(), KnownStores.end(),
                                     [&](const KnownStore& store) { return store.magic == magic; });
    return known == KnownStores.end() ? StoreKind::Unknown : known->kind;
}

// For device 8:1 the line "36 25 8:1 / /home rw - ext4 /dev/sda1 rw,data=journal" gives
// "rw,data=journal". The first complete line of the device wins; one that lacks a field is passed
// over.
std::string superOptionsOf(const std::string& mountInfo, dev_t device) {
    const std::string wanted = std::to_string(major(device)) + ':' + std::to_string(minor(device));
    std::istringstream lines(mountInfo);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, numbers;
        if (!(fields >> id >> parent >> numbers) || numbers != wanted) continue;
        // The number of optional fields before the separator varies, so the tail is found by the
        // separator and not by counting fields.
        const std::size_t separator = line.find(" - ");
        if (separator == std::string::npos) continue;
        std::istringstream tail(line.substr(separator + 3));
        std::string type, source, options;
        if (tail >> type >> source >> options) return options;
    }
    return {};
}

bool hasOption(const std::string& options, const std::string& option) {
    std::istringstream list(options);
    std::string item;
    // Whole items are compared, so "data" is not found in "rw,data=journal".
    while (std::getline(list, item, ',')) {
        if (item == option) return true;
    }
    return false;
}

// nullopt alone means there is no map; nullopt with hostErrno set means the read failed. hostErrno
// is written on failure only, so callers must pass it in as 0 to tell the two apart.
std::optional<ExtentMap> readExtentMap(int fd, std::uint64_t size, int& hostErrno) {
    // The request and its answer are copied in and out of a byte buffer: the
    // kernel's record ends in a flexible array.
    std::array<unsigned char, sizeof(fiemap) + ExtentsPerCall * sizeof(fiemap_extent)> buffer{};
    ExtentMap extents;
    std::uint64_t start = 0;
    while (start < size) {
        // The flags stay zero, so the kernel is not asked to sync the file first. Data still
        // waiting for its blocks can come back as an extent without a place.
        FiemapHeader request{};
        request.start = start;
        request.length = size - start;
        request.extentCount = static_cast<std::uint32_t>(ExtentsPerCall);
        std::memcpy(buffer.data(), &request, sizeof request);
        if (ioctl(fd, FS_IOC_FIEMAP, buffer.data()) != 0) {
            if (errno == EOPNOTSUPP || errno == ENOTTY) return std::nullopt;
            hostErrno = errno;
            return std::nullopt;
        }
        FiemapHeader answer{};
        std::memcpy(&answer, buffer.data(), sizeof answer);
        // The rest of the file is a hole. Without this exit start would no longer move and the
        // loop would not end.
        if (answer.mappedExtents == 0) break;
        bool last = false;
        for (std::uint32_t i = 0; i < answer.mappedExtents && i < ExtentsPerCall; ++i) {
            fiemap_extent one{};
            std::memcpy(&one, buffer.data() + sizeof(fiemap) + i * sizeof(fiemap_extent), sizeof one);
            const Extent extent{one.fe_logical, one.fe_physical, one.fe_length, one.fe_flags};
            Extent* previous = extents.empty() ? nullptr : &extents.back();
            // Extents of 4096 bytes at logical 0, physical 8192 and at logical 4096, physical
            // 12288 become one of 8192 bytes. The physical address of an unplaced extent means
            // nothing, so such extents stay apart.
            if (previous != nullptr && isPlaced(*previous) && isPlaced(extent) &&
                previous->logical + previous->length == extent.logical &&
                previous->physical + previous->length == extent.physical) {
                previous->length += extent.length;
                // If one part is shared or encoded, the merged stretch counts as such as a whole,
                // so merging cannot hide either flag from assess or keptItsPlace.
                previous->flags |= extent.flags;
            } else {
                extents.push_back(extent);
            }
            start = extent.logical + extent.length;
            last = (one.fe_flags & FIEMAP_EXTENT_LAST) != 0;
        }
        if (last) break;
    }
    return extents;
}

// Walks each old stretch through the new map, which may be split differently. An old stretch of
// 8192 bytes at physical 40960 may now be two of 4096, as long as the second lies at 45056.
// Stretches found only in the new map are not looked at.
bool keptItsPlace(const ExtentMap& before, const ExtentMap& after) {
    for (const Extent& old : before) {
        if (!isPlaced(old)) continue;
        std::uint64_t offset = old.logical;
        const std::uint64_t end = old.logical + old.length;
        while (offset < end) {
            const auto now = std::find_if(after.begin(), after.end(), [&](const Extent& extent) {
                return extent.logical <= offset && offset < extent.logical + extent.length;
            });
            if (now == after.end() || !isPlaced(*now)) return false;
            // The same address is not enough here: blocks that are shared or encoded by now fail
            // the check even if they did not move.
            if ((now->flags & (FIEMAP_EXTENT_SHARED | FIEMAP_EXTENT_ENCODED)) != 0) return false;
            if (now->physical + (offset - now->logical) != old.physical + (offset - old.logical)) return false;
            offset = std::min(end, now->logical + now->length);
        }
    }
    return true;
}

// std::map does not move its entries when others are added, so the reference stays valid while
// further devices are looked up.
StorageReach::DeviceFacts& StorageReach::factsOf(int fd, dev_t device, int& hostErrno) {
    const auto known = devices_.find(device);
    if (known != devices_.end()) return known->second;
    DeviceFacts facts;
    struct statfs status {};
    if (fstatfs(fd, &status) != 0) {
        hostErrno = errno;
        return devices_[device];  // unknown, and the caller reports the error
    }
    facts.kind = storeKindOf(static_cast<std::int64_t>(status.f_type));
    if (facts.kind == StoreKind::ExtFamily) {
        if (!mountInfo_) {
            // Set before the file is opened, so a failed open leaves an empty text and is not
            // tried again. The options then come out empty, and all data counts as journalled.
            mountInfo_.emplace();
            const int infoFd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (infoFd >= 0) {
                FileDescriptor info(infoFd);
                std::array<char, 16384> chunk{};
                ssize_t got = 0;
                while ((got = read(info.get(), chunk.data(), chunk.size())) > 0) {
                    mountInfo_->append(chunk.data(), static_cast<std::size_t>(got));
                }
            }
        }
        const std::string options = superOptionsOf(*mountInfo_, device);
        // Mount options that cannot be read may hide data=journal.
        facts.journalsAllData = options.empty() || hasOption(options, "data=journal");
    }
    return devices_.emplace(device, std::move(facts)).first->second;
}

OverwriteReach StorageReach::journalReach(DeviceFacts& facts, int fileFd) {
    if (facts.clearing == JournalClearing::Untested) {
        // The dry run carries the same zero-out flag as the real request in clearJournal, so both
        // ask for the same thing. The answer is kept for the device and asked for once.
        std::uint32_t flags = CheckpointZeroOut | CheckpointDryRun;
        if (ioctl(fileFd, Ext4IocCheckpoint, &flags) == 0) {
            facts.clearing = JournalClearing::Allowed;
        } else {
            // ENODEV is taken to mean that there is no journal to hold a copy; any other error,
            // such as a missing privilege, counts as a refusal.
            facts.clearing = errno == ENODEV ? JournalClearing::NoJournal : JournalClearing::Refused;
        }
    }
    switch (facts.clearing) {
    case JournalClearing::Allowed:
        return OverwriteReach::EveryCopyOnceJournalCleared;
    case JournalClearing::NoJournal:
        return OverwriteReach::EveryCopy;
    case JournalClearing::Untested:
    case JournalClearing::Refused:
        break;
    }
    return OverwriteReach::InJournal;
}

// hostErrno must be 0 on entry, since any other value is taken for a failure. An empty Assessment
// reads as UnknownFileSystem, so a failure does not let an overwrite go ahead.
StorageReach::Assessment StorageReach::assess(int folderFd, dev_t folderDevice, int fileFd, const struct stat& file,
                                              int& hostErrno) {
    // A pointer, because it moves on to the file's own device when that differs from the folder's.
    DeviceFacts* facts = &factsOf(folderFd, folderDevice, hostErrno);
    if (hostErrno != 0) return {};
    if (!reachesEveryCopy(reachOfKind(facts->kind))) return {reachOfKind(facts->kind), std::nullopt};
    if (file.st_dev != folderDevice) {
        // A file mounted over the name lives on a file system of its own.
        facts = &factsOf(fileFd, file.st_dev, hostErrno);
        if (hostErrno != 0) return {};
        if (!reachesEveryCopy(reachOfKind(facts->kind))) return {reachOfKind(facts->kind), std::nullopt};
    }
    // Comes after the type checks, so an empty file on a network file system is still turned down,
    // and before the link count, so an empty file with several names passes.
    if (file.st_size == 0) return {OverwriteReach::EveryCopy, std::nullopt};  // nothing to reach
    if (file.st_nlink > 1) return {OverwriteReach::OtherLinks, std::nullopt};

    bool journalled = facts->kind == StoreKind::ExtFamily && facts->journalsAllData;
    if (facts->kind == StoreKind::ExtFamily || facts->kind == StoreKind::Btrfs) {
        long flags = 0;
        // A file system without flags marks nothing no-copy-on-write or journalled.
        if (ioctl(fileFd, FS_IOC_GETFLAGS, &flags) != 0 && errno != ENOTTY && errno != EOPNOTSUPP) {
            hostErrno = errno;
            return {};
        }
        const auto bits = static_cast<unsigned long>(flags);
        // Without the no-copy-on-write flag btrfs writes new data to new blocks, so the map need
        // not be read.
        if (facts->kind == StoreKind::Btrfs && (bits & FS_NOCOW_FL) == 0) return {OverwriteReach::CopyOnWrite, {}};
        if (facts->kind == StoreKind::ExtFamily && (bits & FS_JOURNAL_DATA_FL) != 0) journalled = true;
    }

    Assessment answer{OverwriteReach::EveryCopy, std::nullopt};
    // Files in memory have no blocks on a device to map. before stays empty, and confirm then has
    // nothing to compare.
    if (facts->kind != StoreKind::Memory) {
        answer.before = readExtentMap(fileFd, static_cast<std::uint64_t>(file.st_size), hostErrno);
        if (hostErrno != 0) return {};
        // Sharing and compression only show in the map.
        if (!answer.before && (facts->kind == StoreKind::Xfs || facts->kind == StoreKind::Btrfs)) {
            return {OverwriteReach::UnknownFileSystem, std::nullopt};
        }
    }
    if (answer.before) {
        for (const Extent& extent : *answer.before) {
            if ((extent.flags & FIEMAP_EXTENT_SHARED) != 0) return {OverwriteReach::SharedBlocks, std::nullopt};
            if ((extent.flags & FIEMAP_EXTENT_ENCODED) != 0) return {OverwriteReach::Compressed, std::nullopt};
            if ((extent.flags & (FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL)) != 0) {
                // ext4 keeps small files in the inode, which the journal copies;
                // btrfs keeps them in its copy-on-write metadata.
                if (facts->kind != StoreKind::ExtFamily) return {OverwriteReach::CopyOnWrite, std::nullopt};
                journalled = true;
            }
        }
    }
    // Asked last, once the mount option, the inode flag or inline data has shown that the journal
    // may hold contents, so other files cost no checkpoint request.
    if (journalled) answer.reach = journalReach(*facts, fileFd);
    if (!reachesEveryCopy(answer.reach)) answer.before.reset();
    return answer;
}

// size should not be smaller than the one the first map was read with: old stretches beyond it
// could be missing from the new map and would count as moved.
OverwriteReach StorageReach::confirm(int fileFd, std::uint64_t size, const std::optional<ExtentMap>& before,
                                     int& hostErrno) {
    if (!before) return OverwriteReach::EveryCopy;  // no map to compare with
    const std::optional<ExtentMap> after = readExtentMap(fileFd, size, hostErrno);
    if (hostErrno != 0) return OverwriteReach::UnknownFileSystem;
    if (!after) return OverwriteReach::UnknownFileSystem;
    return keptItsPlace(*before, *after) ? OverwriteReach::EveryCopy : OverwriteReach::CopyOnWrite;
}

OverwriteReach StorageReach::clearJournal(int folderFd, dev_t folderDevice, int& hostErrno) {
    DeviceFacts& facts = factsOf(folderFd, folderDevice, hostErrno);
    if (hostErrno != 0) return OverwriteReach::InJournal;
    if (facts.clearing == JournalClearing::NoJournal) return OverwriteReach::EveryCopy;
    if (facts.journalFd.get() < 0) {
        // An O_PATH descriptor cannot take an ioctl, so the folder is opened again for reading.
        // The new descriptor is kept with the device's facts for later calls.
        const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            hostErrno = errno;
            return OverwriteReach::InJournal;
        }
        facts.journalFd = FileDescriptor(fd);
    }
    std::uint32_t flags = CheckpointZeroOut;
    if (ioctl(facts.journalFd.get(), Ext4IocCheckpoint, &flags) != 0) {
        // A missing privilege is an ordinary answer and leaves hostErrno alone; other errors are
        // handed to the caller as failures.
        if (errno == EPERM || errno == EACCES) return OverwriteReach::InJournal;
        hostErrno = errno;
        return OverwriteReach::InJournal;
    }
    return OverwriteReach::EveryCopy;
}

}  // namespace qn

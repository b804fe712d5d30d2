// The pure steps of the reach check: the mount-options lookup and the
// comparison of extent maps before and after an overwrite.

#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <sys/sysmacros.h>

#include "platform/StorageReach.h"

namespace {

using qn::Extent;
using qn::ExtentMap;

TEST(StorageReach, SuperOptionsComeFromTheLineOfTheDevice) {
    const std::string mountInfo =
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
        "46 28 7:3 / /mnt/with\\040space rw,relatime shared:7 - ext4 /dev/loop3 rw,nodelalloc,data=journal\n"
        "47 28 0:44 / /mnt/b rw - btrfs /dev/loop4 rw,space_cache=v2\n";
    // The line is found by its third field, major:minor, and the result is the last field, the
    // options of the file system, not the per-mount rw,relatime before the dash.
    EXPECT_EQ(qn::superOptionsOf(mountInfo, makedev(7, 3)), "rw,nodelalloc,data=journal");
    EXPECT_EQ(qn::superOptionsOf(mountInfo, makedev(254, 0)), "rw,discard");
    // 7:30 must not match the line of 7:3; a device without a line gives an empty text.
    EXPECT_EQ(qn::superOptionsOf(mountInfo, makedev(7, 30)), "");
    EXPECT_TRUE(qn::hasOption("rw,nodelalloc,data=journal", "data=journal"));
    // Options compare whole: a longer one with the same start isn't a match.
    EXPECT_FALSE(qn::hasOption("rw,data=journalled", "data=journal"));
}

TEST(StorageReach, ExtentMapsCompareByWhereEachByteLies) {
    constexpr std::uint32_t Last = FIEMAP_EXTENT_LAST;
    constexpr std::uint32_t Pending = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC;
    // An extent gives file offset, device offset, length and flags: bytes 0 to 8191 lie at 40960,
    // bytes 8192 to 12287 at 90112.
    const ExtentMap before = {{0, 40960, 8192, 0}, {8192, 90112, 4096, Last}};
    struct Case {
        const char* name;
        ExtentMap before;
        ExtentMap after;
        bool kept;
    };
    // Splitting at 4096 moves nothing, as 45056 is 40960 + 4096. Bytes that had no place yet can't
    // leave an old copy behind. A hole, a shared stretch or a place still pending afterwards
    // counts as not kept.
    const std::vector<Case> cases = {
        {"same extents", before, before, true},
        {"split differently, same blocks",
         before,
         {{0, 40960, 4096, 0}, {4096, 45056, 4096, 0}, {8192, 90112, 4096, Last}},
         true},
        {"unwritten turned written",
         {{0, 40960, 4096, FIEMAP_EXTENT_UNWRITTEN | Last}},
         {{0, 40960, 4096, Last}},
         true},
        {"not placed before: no old bytes on the device",
         {{0, 0, 4096, Pending | Last}},
         {{0, 77824, 4096, Last}},
         true},
        {"second stretch moved", before, {{0, 40960, 8192, 0}, {8192, 123456, 4096, Last}}, false},
        {"all moved", before, {{0, 4096, 12288, Last}}, false},
        {"now a hole", before, {{0, 40960, 8192, Last}}, false},
        {"still shared after the write",
         before,
         {{0, 40960, 8192, FIEMAP_EXTENT_SHARED}, {8192, 90112, 4096, Last}},
         false},
        {"pending after the flush", before, {{0, 0, 12288, Pending | Last}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(qn::keptItsPlace(c.before, c.after), c.kept) << c.name;
}

}  // namespace

// What a mount is taken to do with locks, from its kind and its options as the
// kernel shows them, and the mount found in a mountinfo file by its device.
#include "platform/mount_locks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds fixed text to two functions, so no network mount is needed. mount_locks_from judges a file
// system's magic number together with its option string, while mount_options_of picks such a
// string out of mountinfo text by major and minor device number. The second returns the form the
// first is given here: the mount's own options, a comma, then the file system's.
constexpr unsigned long kExt4 = 0xEF53;
constexpr unsigned long kTmpfs = 0x01021994;
constexpr unsigned long kNfs = 0x6969;
constexpr unsigned long kFuse = 0x65735546;
constexpr unsigned long kCifs = 0xFF534D42;
constexpr unsigned long kGfs2 = 0x01161970;

TEST(MountLocksTest, VerdictFromTheKindAndTheOptions) {
    const std::string nfs3 = "rw,relatime,rw,vers=3,rsize=1048576,wsize=1048576,namlen=255,"
                             "acregmin=3,acregmax=60,acdirmin=30,acdirmax=60,hard,proto=tcp,"
                             "timeo=600,retrans=2,sec=sys,mountvers=3,mountproto=tcp";
    // An option counts only as a whole word between commas: "nolocking" and "xnolock" leave the
    // verdict true, while "nolock" turns it false. Missing options are judged by kind, true for
    // tmpfs but false for NFS.
    const struct {
        const char* what;
        unsigned long magic;
        std::optional<std::string> options;
        bool every_machine;
        // Seconds, as the mount options give them: acregmax=1 or actimeo=1 yields 1, and rows that
        // name no cache time expect 60.
        int attribute_cache;
    } cases[] = {
        {"a local disk", kExt4, "rw,relatime,rw", true, 60},
        {"tmpfs, options unknown", kTmpfs, std::nullopt, true, 60},
        {"NFSv3 with its lock manager", kNfs, nfs3 + ",local_lock=none", true, 60},
        {"NFSv3 nolock", kNfs, nfs3 + ",nolock,local_lock=all", false, 60},
        {"NFSv4 local_lock=posix", kNfs, "rw,vers=4.2,local_lock=posix", false, 60},
        {"NFSv4 local_lock=all", kNfs, "rw,vers=4.2,local_lock=all", false, 60},
        {"NFS local_lock=flock leaves fcntl locks to the server", kNfs,
         "rw,vers=4.2,local_lock=flock", true, 60},
        {"NFS with a short attribute cache", kNfs, "rw,vers=4.2,acregmin=1,acregmax=1,nolock",
         false, 1},
        {"NFS whose options cannot be read", kNfs, std::nullopt, false, 60},
        {"an option that only looks like one", kNfs, "rw,vers=3,nolocking,xnolock", true, 60},
        {"FUSE (bindfs, sshfs)", kFuse, "rw,nosuid,nodev,relatime,rw,user_id=0,group_id=0", false,
         60},
        {"SMB", kCifs, "rw,vers=3.1.1,actimeo=1", true, 1},
        {"SMB nobrl", kCifs, "rw,vers=3.1.1,nobrl,actimeo=1", false, 1},
        {"GFS2 localflocks", kGfs2, "rw,relatime,localflocks", false, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MountLocks locks = mount_locks_from(c.magic, c.options);
        EXPECT_EQ(locks.every_machine, c.every_machine);
        EXPECT_EQ(locks.attribute_cache, c.attribute_cache);
    }
}

TEST(MountLocksTest, MountFoundByItsDevice) {
    // Optional fields vary in number; the file system's options follow the "-".
    const std::string mountinfo =
        "26 32 0:24 / /proc rw,relatime - proc proc rw\n"
        "32 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
        "88 32 0:52 / /bbs/kel\\040vora rw,relatime shared:40 master:7 - nfs srv:/export "
        "rw,vers=3,nolock,local_lock=all\n"
        "90 32 0:53 / /mnt/a rw,nosuid - fuse /srv/door rw,user_id=0\n";
    // Two optional fields (shared:40 master:7) stand before the "-" here, one in the 8:1 line and
    // none in the 0:53 line, so the options cannot be found at a fixed column.
    EXPECT_EQ(mount_options_of(mountinfo, 0, 52), "rw,relatime,rw,vers=3,nolock,local_lock=all");
    EXPECT_EQ(mount_options_of(mountinfo, 8, 1), "rw,relatime,rw,errors=remount-ro");
    EXPECT_EQ(mount_options_of(mountinfo, 0, 53), "rw,nosuid,rw,user_id=0");
    // Minor 5 is a prefix of both 52 and 53, so a match on the text "0:5" alone would wrongly find
    // a mount.
    EXPECT_EQ(mount_options_of(mountinfo, 0, 5), std::nullopt);
    // The device matches, but without the "-" the file system's half is absent, and half an answer
    // must not be returned.
    EXPECT_EQ(mount_options_of("32 1 8:1 / / rw\n", 8, 1), std::nullopt) << "a line cut short";
}

} // namespace

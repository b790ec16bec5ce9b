// Symbolic links where a file belongs: never followed by the openers of shared
// files, followed for the sysop's own files only when every link on the way
// belongs to the user running the program or to root, and never swapped in
// behind an open's back. Rows whose links must belong to someone else need
// root to make them; run by anyone else they are passed over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "not_a_file.h"
#include "platform/regular_file.h"
#include "platform/share_open.h"
#include "temp_dir.h"

namespace {

// One link of a chain: who owns it.
enum class Owner { tester, root, neighbour };

bool make_link(const std::string& target, const std::string& path, Owner owner) {
    if (symlink(target.c_str(), path.c_str()) != 0) {
        return false;
    }
    const uid_t uid = owner == Owner::neighbour ? kNeighbourUid : 0;
    return owner == Owner::tester || lchown(path.c_str(), uid, uid) == 0;
}

bool needs_root(const std::vector<Owner>& chain) {
    for (Owner owner : chain) {
        if (owner != Owner::tester) {
            return true;
        }
    }
    return false;
}

struct ChainCase {
    const char* what;
    Links links;
    std::vector<Owner> chain; // the first link is the file's own name
    Refusal refusal;          // Refusal::none: the file behind the chain opens
};

TEST(Links, ChainsAreFollowedOnlyThroughTheUserOrRoot) {
    const ChainCase cases[] = {
        {"no link", Links::owned_by_user_or_root, {}, Refusal::none},
        {"the user's link", Links::owned_by_user_or_root, {Owner::tester}, Refusal::none},
        {"root's link", Links::owned_by_user_or_root, {Owner::root}, Refusal::none},
        {"a neighbour's link",
         Links::owned_by_user_or_root,
         {Owner::neighbour},
         Refusal::foreign_link},
        {"the user's link to a neighbour's",
         Links::owned_by_user_or_root,
         {Owner::tester, Owner::neighbour},
         Refusal::foreign_link},
        {"a chain as long as may be", Links::owned_by_user_or_root,
         std::vector<Owner>(kTrustedLinkChain, Owner::tester), Refusal::none},
        {"one link more", Links::owned_by_user_or_root,
         std::vector<Owner>(kTrustedLinkChain + 1, Owner::tester), Refusal::foreign_link},
        {"the user's link, links refused", Links::refused, {Owner::tester}, Refusal::link},
        {"root's link, links refused", Links::refused, {Owner::root}, Refusal::link},
    };
    for (const ChainCase& c : cases) {
        if (needs_root(c.chain) && geteuid() != 0) {
            continue;
        }
        TempDir dir;
        const std::string file = dir / "real.cfg";
        std::ofstream(file) << "SysopName Sam\n";
        std::string next = file;
        for (size_t i = c.chain.size(); i-- > 0;) {
            const std::string link = dir / ("link" + std::to_string(i));
            ASSERT_TRUE(make_link(next, link, c.chain[i])) << c.what;
            next = link;
        }
        const std::string path = dir / "KELVORA.CFG";
        ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0) << c.what;

        errno = 0;
        const int fd = open_regular_file(path.c_str(), O_RDONLY, 0666, c.links);
        EXPECT_EQ(refusal_of(path), c.refusal) << c.what;
        if (c.refusal == Refusal::none) {
            ASSERT_GE(fd, 0) << c.what;
            char text[6] = {};
            EXPECT_EQ(read(fd, text, 5), 5);
            EXPECT_STREQ(text, "Sysop") << c.what;
            close(fd);
        } else {
            EXPECT_EQ(fd, -1) << c.what;
            EXPECT_EQ(errno, ELOOP) << c.what;
        }
    }
}

// A link's text is read from the link's own directory, wherever the program runs.
TEST(Links, RelativeLinkNamesAFileBesideIt) {
    TempDir dir;
    std::filesystem::create_directory(dir / "keep");
    std::ofstream(dir / "keep/KELVORA.CFG") << "Nodes 4\n";
    ASSERT_EQ(symlink("keep/../keep/KELVORA.CFG", (dir / "KELVORA.CFG").c_str()), 0);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path("/");
    std::string target;
    struct stat info = {};
    EXPECT_EQ(look_up_regular_file((dir / "KELVORA.CFG").c_str(), Links::owned_by_user_or_root,
                                   &target, &info),
              0);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(target, dir / "keep/../keep/KELVORA.CFG");
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 8);
}

// Only the file's own name is judged: the board's directories may be links.
TEST(Links, LinkedDirectoryOnTheWayIsFollowed) {
    TempDir dir;
    std::filesystem::create_directory(dir / "realm");
    std::ofstream(dir / "realm/ACTION.1") << "queued";
    ASSERT_TRUE(
        make_link(dir / "realm", dir / "door", geteuid() == 0 ? Owner::neighbour : Owner::tester));
    ShareOpenStatus status = ShareOpenStatus::failed;
    const int fd =
        share_open((dir / "door/ACTION.1").c_str(), O_RDONLY, ShareMode::deny_write, &status);
    EXPECT_EQ(status, ShareOpenStatus::ok);
    EXPECT_GE(fd, 0);
    close(fd);
}

// A shared open through the sysop's link locks the file the link names: another
// opener through the file's own name meets the lock.
TEST(Links, SharedOpenThroughATrustedLinkHoldsTheFileItNames) {
    TempDir dir;
    std::filesystem::create_directory(dir / "shipped");
    std::ofstream(dir / "shipped/TREASURE.DAT") << "items";
    ASSERT_EQ(symlink((dir / "shipped/TREASURE.DAT").c_str(), (dir / "TREASURE.DAT").c_str()), 0);
    ShareOpenStatus status = ShareOpenStatus::failed;
    const int held = share_open((dir / "TREASURE.DAT").c_str(), O_RDWR, ShareMode::deny_all,
                                &status, Links::owned_by_user_or_root);
    ASSERT_EQ(status, ShareOpenStatus::ok);
    const int other = share_open((dir / "shipped/TREASURE.DAT").c_str(), O_RDONLY,
                                 ShareMode::deny_write, &status);
    EXPECT_EQ(other, -1);
    EXPECT_EQ(status, ShareOpenStatus::denied);
    close(held);
    EXPECT_EQ(share_open((dir / "TREASURE.DAT").c_str(), O_RDONLY, ShareMode::deny_write, &status),
              -1);
    EXPECT_EQ(status, ShareOpenStatus::not_a_file) << "without the rule the link is refused";
}

// An open that creates never creates through a link: a dangling one is refused
// and its target stays absent; a link the sysop made on purpose may name a file
// yet to be made.
TEST(Links, CreationThroughADanglingLinkOnlyWhereTheLinkIsTrusted) {
    TempDir dir;
    const std::string path = dir / "CURRENT.DAY";
    ASSERT_TRUE(make_not_a_file(path, NotAFile::dangling_link));
    EXPECT_EQ(open_regular_file(path.c_str(), O_RDWR | O_CREAT), -1);
    EXPECT_EQ(refusal_of(path), Refusal::link);
    EXPECT_TRUE(still_not_a_file(path, NotAFile::dangling_link));

    const std::string own = dir / "KELVORA.CFG";
    ASSERT_EQ(symlink((dir / "kept/KELVORA.CFG").c_str(), own.c_str()), 0);
    std::filesystem::create_directory(dir / "kept");
    const int fd =
        open_regular_file(own.c_str(), O_WRONLY | O_CREAT, 0600, Links::owned_by_user_or_root);
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "kept/KELVORA.CFG"));
}

// A link put in the file's place between the open and the lock, naming the very
// file that was opened: the path no longer names the file itself, so the opener
// looks again and refuses the link.
std::string swapped_path;
void swap_in_a_link() {
    const std::string moved = swapped_path + ".moved";
    ASSERT_EQ(std::rename(swapped_path.c_str(), moved.c_str()), 0);
    ASSERT_EQ(symlink(moved.c_str(), swapped_path.c_str()), 0);
}

TEST(Links, LinkSwappedInAfterTheOpenIsRefused) {
    TempDir dir;
    swapped_path = dir / "CHAT.2";
    std::ofstream(swapped_path) << "line";
    share_open_after_next_open(swap_in_a_link);
    ShareOpenStatus status = ShareOpenStatus::ok;
    const int fd = share_open(swapped_path.c_str(), O_WRONLY | O_APPEND | O_CREAT,
                              ShareMode::deny_all, &status);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(status, ShareOpenStatus::not_a_file);
    EXPECT_EQ(refusal_of(swapped_path), Refusal::link);
    EXPECT_EQ(file_text(swapped_path + ".moved"), "line");
}

// A refusal is told for the path it was made for, until that path is opened
// again; another path's open does not wipe it.
TEST(Links, RefusalIsRememberedForItsPathOnly) {
    TempDir dir;
    const std::string link = dir / "ZUL_IGMS.2";
    const std::string file = dir / "ZUL_IGMS.3";
    ASSERT_TRUE(make_not_a_file(link, NotAFile::link_to_file));
    std::ofstream(file) << "x";
    EXPECT_EQ(open_regular_file(link.c_str(), O_RDONLY), -1);
    const int other = open_regular_file(file.c_str(), O_RDONLY);
    EXPECT_GE(other, 0);
    close(other);
    EXPECT_EQ(refusal_of(link), Refusal::link);
    EXPECT_EQ(refusal_of(file), Refusal::none);
    ASSERT_EQ(std::remove(link.c_str()), 0);
    EXPECT_EQ(open_regular_file(link.c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(refusal_of(link), Refusal::none) << "a missing file is no link";
}

} // namespace

// `kelvora config` run by root where another user has put links in place of the
// sysop's files: LORD's module list, KELVORA.CFG and the editor's log, each
// linked to a file only root may read. Nothing of that file is read, replaced or
// appended to. The sysop's own links (root's) are followed, by the editor and by
// the sessions alike.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"
#include "unit/platform/not_a_file.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kRootsBytes = "root:only root may read this\n";
constexpr const char* kOtherModule = "/games/other/other.exe *\nThe Other Module\n";

class RootConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "only root can make a link of another user's and run the editor as "
                            "root";
        }
        ASSERT_TRUE(realm.ready()) << realm.setup_log();
        std::ofstream(realm.lord_file("3RDPARTY.DAT")) << kOtherModule;
        std::filesystem::create_directory(outside);
        std::ofstream(secret) << kRootsBytes;
        ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    }

    // Where the file at path belongs, a link to root's file, as uid's.
    static bool link_to(const std::string& target, const std::string& path, uid_t uid) {
        std::filesystem::remove(path);
        return symlink(target.c_str(), path.c_str()) == 0 && lchown(path.c_str(), uid, uid) == 0;
    }

    std::unique_ptr<PtySession> start_config() {
        auto console = realm.start_config();
        EXPECT_TRUE(console->wait_for("Configuration")) << console->screen_text();
        return console;
    }

    bool secret_untouched() const {
        struct stat info = {};
        return stat(secret.c_str(), &info) == 0 && (info.st_mode & 07777) == 0600 &&
               info.st_uid == 0 && read_file(secret).value_or("") == kRootsBytes;
    }

    RealmFixture realm;
    const std::string outside = realm.root() + "outside/";
    const std::string secret = outside + "secret";
};

struct LinkedFileCase {
    const char* label;
    const char* file; // "door/..." or "lord/..."
    const char* key;  // typed at the menu ("" for none), then its message dismissed
    const char* save; // the answer to the save question
    const char* said; // "%s" stands for the file's path
};

class RootOverNeighbourLinkTest : public RootConfigTest,
                                  public ::testing::WithParamInterface<LinkedFileCase> {};

TEST_P(RootOverNeighbourLinkTest, LinkedFileIsNeitherReadNorWritten) {
    const LinkedFileCase& c = GetParam();
    const std::string path = realm.root() + c.file;
    ASSERT_TRUE(link_to(secret, path, kNeighbourUid));
    const std::vector<std::string> outside_before = realm.listing(outside);

    auto console = start_config();
    if (c.key[0] != '\0') {
        ASSERT_TRUE(press(*console, c.key, "Didn't")) << console->screen_text();
        console->send(" ");
    }
    ASSERT_TRUE(press(*console, "q", "Save any changes")) << console->screen_text();
    console->send(c.save);
    EXPECT_EQ(console->wait_exit(5s), 0) << console->screen_text();

    char said[4096];
    std::snprintf(said, sizeof said, c.said, path.c_str());
    EXPECT_NE(console->output().find(said), std::string::npos) << console->output();
    EXPECT_EQ(console->output().find("root:only"), std::string::npos);
    EXPECT_TRUE(secret_untouched());
    EXPECT_EQ(realm.listing(outside), outside_before);
    struct stat link = {};
    ASSERT_EQ(lstat(path.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode) && link.st_uid == kNeighbourUid) << "the link is left";
}

constexpr LinkedFileCase kLinkedFiles[] = {
    {"ModuleListInstall", "lord/3RDPARTY.DAT", "i", "n", "Unable to open %s."},
    {"ModuleListUninstall", "lord/3RDPARTY.DAT", "u", "n", "Unable to open %s."},
    {"Configuration", "door/KELVORA.CFG", "", "y", "Unable to open %s."},
    {"Log", "door/KELV000.LOG", "", "n", "Unable to open log file %s."},
};

INSTANTIATE_TEST_SUITE_P(Files, RootOverNeighbourLinkTest, ::testing::ValuesIn(kLinkedFiles),
                         [](const ::testing::TestParamInfo<LinkedFileCase>& file) {
                             return std::string(file.param.label);
                         });

// The sysop keeps KELVORA.CFG and the module list elsewhere, linked as root: the
// editor installs and saves into the files the links name and keeps the links,
// and a caller's visit reads the configuration through its link.
TEST_F(RootConfigTest, SysopsOwnLinksAreFollowed) {
    const std::string config = outside + "KELVORA.CFG";
    const std::string modules = outside + "3RDPARTY.DAT";
    std::filesystem::rename(realm.door_file("KELVORA.CFG"), config);
    std::filesystem::rename(realm.lord_file("3RDPARTY.DAT"), modules);
    ASSERT_TRUE(link_to(config, realm.door_file("KELVORA.CFG"), 0));
    ASSERT_TRUE(link_to(modules, realm.lord_file("3RDPARTY.DAT"), 0));

    auto console = start_config();
    ASSERT_TRUE(press(*console, "i", "has been installed!")) << console->screen_text();
    console->send(" ");
    ASSERT_TRUE(press(*console, "q", "Save any changes")) << console->screen_text();
    console->send("y");
    EXPECT_EQ(console->wait_exit(5s), 0) << console->screen_text();

    EXPECT_NE(read_file(config).value_or("").find("\n;TRUE\n"), std::string::npos);
    const std::string list = read_file(modules).value_or("");
    EXPECT_EQ(list.rfind(kOtherModule, 0), 0u) << list;
    EXPECT_NE(list.find(realm.door_dir() + "kelvora * " + realm.lord_dir()), std::string::npos)
        << list;
    EXPECT_TRUE(std::filesystem::is_symlink(realm.door_file("KELVORA.CFG")));
    EXPECT_TRUE(std::filesystem::is_symlink(realm.lord_file("3RDPARTY.DAT")));

    std::unique_ptr<PtySession> visit = realm.start_visit(1);
    EXPECT_TRUE(visit->wait_for("Q)uit back to L.O.R.D.", 15s)) << visit->screen_text();
    EXPECT_EQ(quit(*visit), 0) << visit->screen_text();
}

} // namespace
} // namespace kelvora::e2e

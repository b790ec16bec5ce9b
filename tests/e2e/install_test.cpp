// `cmake --install` as a sysop uses it: the door directory it lays out under a
// DESTDIR, set up with the installed program's own configuration run and played
// through the installed launcher; then a reinstall over it, and last the removal,
// both of which must leave everything the sysop and the program made there as it
// was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"
#include "unit/platform/temp_dir.h"

namespace kelvora::e2e {
namespace {

// What the project ships into the door directory.
const std::set<std::string> kShipped = {"KELVANS.ART",  "KELVASC.ART", "KELVRIP.ART", "SPECIAL.DAT",
                                        "TREASURE.DAT", "kelvdoor",    "kelvora",     "lordhost"};
const char* const kManPages[] = {"kelvora.1", "kelvdoor.1", "lordhost.1", "kelvart.1", "kelvcat.1"};

class InstallTest : public ::testing::Test {
  protected:
    // cmake --install of this build with the usual prefix into the staging tree.
    ProcessResult install() {
        return run_process(
            {KELVORA_CMAKE_COMMAND, "--install", KELVORA_BUILD_DIR, "--prefix", "/usr/local"},
            root_.path(), {"DESTDIR=" + stage_}, 60s);
    }

    // The files of the door directory the project does not ship, with their bytes.
    std::map<std::string, std::string> sysops_files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(door_)) {
            const std::string name = entry.path().filename().string();
            if (kShipped.count(name) == 0) {
                files[name] = read_file(entry.path().string()).value_or("(unreadable)");
            }
        }
        return files;
    }

    // The sysop's first run of the installed program: LORD's directory, no
    // Kelvorans (their arrival notices would stand in front of the visit), and
    // the module installed into LORD's list.
    void configure() {
        PtyOptions options;
        options.argv = {door_ + "kelvora", "config"};
        options.env = {"TERM=ansi", "LANG=C.UTF-8"};
        options.cwd = door_;
        PtySession console(options);
        ASSERT_TRUE(console.wait_for("Configuration")) << console.screen_text();
        ASSERT_TRUE(press(console, "3", "Enter the Lord Directory")) << console.screen_text();
        console.send(lord_ + "\r");
        ASSERT_TRUE(console.wait_for("Lord Directory: " + lord_)) << console.screen_text();
        ASSERT_TRUE(press(console, "6", "NPCs to be alive")) << console.screen_text();
        console.send("0\r");
        ASSERT_TRUE(console.wait_for("Number of Alive NPCs: 0")) << console.screen_text();
        ASSERT_TRUE(press(console, "i", "has been installed!")) << console.screen_text();
        console.send(" ");
        ASSERT_TRUE(press(console, "q", "Save any changes")) << console.screen_text();
        console.send("y");
        EXPECT_EQ(console.wait_exit(), 0);
    }

    // A caller's visit as the board starts it, through the installed bin/kelvdoor.
    void visit() {
        const std::string drop = root_ / "DOOR32.SYS";
        std::ofstream(drop) << "0\n0\n0\nBBS\n1\nGordon Hale\nGalahad\n10\n30\n1\n1\n";
        PtyOptions options;
        options.argv = {bin_ + "kelvdoor", drop, lord_};
        options.env = {"KELVORA_SEED=1", "TERM=ansi"};
        options.cwd = root_.path();
        options.utf8 = false;
        PtySession caller(options);
        ASSERT_TRUE(caller.wait_for("Q)uit back to L.O.R.D.", 10s)) << caller.screen_text();
        EXPECT_EQ(quit(caller), 0);
    }

    TempDir root_;
    std::string stage_ = root_ / "stage";
    std::string door_ = stage_ + "/usr/local/lib/kelvora/";
    std::string bin_ = stage_ + "/usr/local/bin/";
    std::string lord_ = root_ / "lord/";
};

TEST_F(InstallTest, InstalledDoorRunsAndAReinstallKeepsTheSysopsFiles) {
    const ProcessResult first = install();
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    std::set<std::string> installed;
    for (const auto& entry : std::filesystem::directory_iterator(door_)) {
        installed.insert(entry.path().filename().string());
    }
    EXPECT_EQ(installed, kShipped);
    for (const char* link : {"kelvdoor", "lordhost"}) {
        std::error_code failed;
        EXPECT_EQ(std::filesystem::read_symlink(bin_ + link, failed),
                  std::filesystem::path("../lib/kelvora") / link)
            << link;
    }
    for (const char* tool : {"kelvart", "kelvcat"}) {
        EXPECT_EQ(access((bin_ + tool).c_str(), X_OK), 0) << tool;
    }
    for (const char* page : kManPages) {
        EXPECT_TRUE(path_exists(stage_ + "/usr/local/share/man/man1/" + page)) << page;
    }

    const ProcessResult made = run_process({bin_ + "lordhost", "make", lord_}, root_.path());
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    configure();
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(read_file(lord_ + "3RDPARTY.DAT").value_or("").find(door_ + "kelvora * " + lord_),
              std::string::npos);
    visit();
    ASSERT_FALSE(HasFailure());

    // The sysop's own changes, beside what the program made.
    std::ofstream(door_ + "KELVORA.CFG", std::ios::app) << "InactivityTimeout 600\n";
    std::ofstream(door_ + "NPC.DAT", std::ios::binary) << std::string(236 * 2, '\x05');
    std::ofstream(door_ + "KELV0001.ANS", std::ios::binary) << "\x1b[1;33mThe sysop's title\r\n";
    std::ofstream(door_ + "KELVANS.ART", std::ios::binary | std::ios::app) << "tampered";
    const std::map<std::string, std::string> before = sysops_files();
    for (const char* made_here : {"KELVORA.CFG", "NPC.DAT", "KELV0001.ANS", "PLAYERS.INV"}) {
        EXPECT_EQ(before.count(made_here), 1u) << made_here;
    }

    const ProcessResult again = install();
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(sysops_files(), before);
    // The archives are the project's: an installation puts its own back.
    EXPECT_EQ(read_file(door_ + "KELVANS.ART"),
              read_file(std::string(KELVORA_BUILD_DIR) + "/KELVANS.ART"));
    visit();
    ASSERT_FALSE(HasFailure());

    // The removal takes what the installation wrote, the links in bin/ among it,
    // and leaves the door directory with what the sysop and the visits made.
    const std::map<std::string, std::string> kept = sysops_files();
    const ProcessResult removed =
        run_process({KELVORA_CMAKE_COMMAND, "--build", KELVORA_BUILD_DIR, "--target", "uninstall"},
                    root_.path(), {"DESTDIR=" + stage_}, 60s);
    ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
    EXPECT_EQ(sysops_files(), kept);
    for (const std::string& shipped : kShipped) {
        EXPECT_FALSE(path_exists(door_ + shipped)) << shipped;
    }
    for (const char* tool : {"kelvdoor", "lordhost", "kelvart", "kelvcat"}) {
        std::error_code failed;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(bin_ + tool, failed)))
            << tool;
    }
    for (const char* page : kManPages) {
        EXPECT_FALSE(path_exists(stage_ + "/usr/local/share/man/man1/" + page)) << page;
    }
    EXPECT_FALSE(path_exists(stage_ + "/usr/local/share/doc/kelvora"));
}

// The removal by a manifest alone: it takes only what is listed, never a file
// with the name of one the sysop or the program makes even when a manifest lists
// it, and the project's directory only once nothing is left in it.
TEST(UninstallTest, RemovesWhatIsListedAndNeverTheSysopsFiles) {
    struct Case {
        std::vector<std::string> present;
        std::vector<std::string> listed;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {{"kelvora", "KELVANS.ART"}, {"kelvora", "KELVANS.ART"}, {}},
        {{"kelvora", "KELVORA.CFG", "NPC.DAT", "KELV001.LOG", "KELV0001.ANS", "GYPSY.DAT"},
         {"kelvora", "KELVORA.CFG", "NPC.DAT", "KELV001.LOG", "KELV0001.ANS", "TREASURE.DAT"},
         {"GYPSY.DAT", "KELV0001.ANS", "KELV001.LOG", "KELVORA.CFG", "NPC.DAT"}},
    };
    for (const Case& c : cases) {
        TempDir root;
        const std::string door = root / "lib/kelvora/";
        std::filesystem::create_directories(door);
        for (const std::string& name : c.present) {
            std::ofstream(door + name) << name;
        }
        std::ofstream manifest(root / "install_manifest.txt");
        for (const std::string& name : c.listed) {
            manifest << door << name << "\n";
        }
        manifest.close();
        const ProcessResult removed =
            run_process({KELVORA_CMAKE_COMMAND, "-DMANIFEST=" + root / "install_manifest.txt", "-P",
                         std::string(KELVORA_SOURCE_DIR) + "/tools/uninstall.cmake"},
                        root.path());
        ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
        std::vector<std::string> left;
        if (std::filesystem::exists(door)) {
            for (const auto& entry : std::filesystem::directory_iterator(door)) {
                left.push_back(entry.path().filename().string());
            }
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(std::filesystem::exists(door), !c.left.empty()) << "the emptied door directory";
        EXPECT_TRUE(std::filesystem::exists(root / "lib")) << "a directory not the project's";
        EXPECT_FALSE(std::filesystem::exists(root / "install_manifest.txt"));
    }
}

} // namespace
} // namespace kelvora::e2e

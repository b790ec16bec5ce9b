// INFO.<node> at the end of a visit: when it cannot be written (not writable by
// the board's user, or a full disk) the host keeps the file it had, whole; the
// caller is told, and the log's last line gives the errorlevel the program
// really ends with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arena_visit.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"
#include "tmpfs_in_place.h"

namespace kelvora::e2e {
namespace {

class InfoWriteBackTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(realm.ready()) << realm.setup_log(); }

    std::vector<std::string> log_lines() const {
        std::vector<std::string> lines;
        const std::string text = read_file(realm.door_file("KELV001.LOG")).value_or("");
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            if (line.size() > 12 && line[0] == '>') {
                lines.push_back(line.substr(12)); // "> HH:MM:SS  " left out
            }
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    // The caller quits while INFO.1 cannot be written: errorlevel 1, the file as
    // it was, the screen and the log saying so.
    void quit_and_expect_kept(PtySession& visit, const std::string& info_before,
                              const std::string& screen_says, const std::string& log_says) {
        const size_t from = visit.output().size();
        EXPECT_EQ(quit(visit), 1) << visit.screen_text();
        EXPECT_NE(printed(visit, from).find(screen_says), std::string::npos)
            << printed(visit, from);
        EXPECT_EQ(read_file(realm.lord_file("INFO.1")), info_before);
        const std::vector<std::string> lines = log_lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(std::find(lines.begin(), lines.end(), log_says), lines.end()) << log_says;
        EXPECT_EQ(lines.back(),
                  "Session ended: the caller quit, then the exit steps failed (errorlevel 1)");
    }

    RealmFixture realm;
};

TEST_F(InfoWriteBackTest, NotWritableByTheBoardsUser) {
    ASSERT_TRUE(realm.install_for_board_user());
    PtyOptions options = realm.visit_options(1);
    options.as_board_user = true;
    PtySession visit(options);
    ASSERT_TRUE(visit.wait_for(kRealmMenuLastLine, kAcrossNodes)) << visit.screen_text();
    ASSERT_EQ(chmod(realm.lord_file("INFO.1").c_str(), 0444), 0);
    const std::string before = read_file(realm.lord_file("INFO.1")).value_or("");
    quit_and_expect_kept(visit, before, "ERROR OPENING " + realm.lord_file("INFO.1"),
                         "Error opening the INFO.[NODE] file for update");
}

TEST_F(InfoWriteBackTest, FullDiskKeepsTheOldFileWhole) {
    TmpfsInPlace disk(realm.lord_dir());
    if (!disk.permitted()) {
        GTEST_SKIP() << "mounting a tmpfs is not permitted here (" << disk.error()
                     << "); this test needs root or CAP_SYS_ADMIN";
    }
    ASSERT_TRUE(disk.ready()) << disk.error();
    {
        std::unique_ptr<PtySession> visit = realm.start_visit(1);
        ASSERT_TRUE(visit->wait_for(kRealmMenuLastLine, kAcrossNodes)) << visit->screen_text();
        const std::string before = read_file(realm.lord_file("INFO.1")).value_or("");
        ASSERT_FALSE(before.empty());
        ASSERT_TRUE(disk.fill());
        const std::vector<std::string> files = realm.listing(realm.lord_dir());
        const std::string cause = "No space left on device";
        quit_and_expect_kept(
            *visit, before, "ERROR WRITING " + realm.lord_file("INFO.1") + ": " + cause,
            "Error writing the INFO.[NODE] file for update: " + realm.lord_file("INFO.1") + ": " +
                cause + "; it is left as it was");
        EXPECT_EQ(realm.listing(realm.lord_dir()), files) << "a new file was left beside it";
    }
}

} // namespace
} // namespace kelvora::e2e

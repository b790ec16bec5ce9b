// A pack another node holds past the openers' retries is still its warrior's:
// held when the visit starts, the start ends with a line that says so; held
// when the caller's record is read again after a sibling module, or when the
// visit ends, it is left as the file keeps it, never written over with the
// default pack.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "arena_visit.h"
#include "igm_sdk/store/record_codec.h"
#include "menu_keys.h"
#include "platform/share_open.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

// Another node holding a file exclusively, here in the test's own process (the
// locks belong to the open file, so the program's opens find it held).
class Held {
  public:
    explicit Held(const std::string& path) {
        ShareOpenStatus status = ShareOpenStatus::failed;
        fd_ = share_open(path.c_str(), O_RDWR, ShareMode::deny_all, &status);
    }
    ~Held() { release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    bool held() const { return fd_ >= 0; }
    void release() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_ = -1;
};

// Sir Galahad (account 0, node 1) carries two potions and a weapon.
class HeldPackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(realm.ready()) << realm.setup_log();
        ASSERT_TRUE(realm.give_items(0, {{-6, 2}, {3, 1}}));
        packs = read_file(realm.door_file("PLAYERS.INV")).value_or("");
        ASSERT_FALSE(packs.empty());
    }

    std::string log() const { return read_file(realm.door_file("KELV001.LOG")).value_or(""); }
    // The log's last line, without its time.
    std::string last_log_line() const {
        std::string text = log();
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        const std::string line = text.substr(text.rfind('\n') + 1);
        return line.size() > 12 ? line.substr(12) : line;
    }

    RealmFixture realm;
    std::string packs;
};

TEST_F(HeldPackTest, HeldAtTheStartTheVisitIsNotPlayed) {
    const auto info_before = realm.info_lines(1);
    const auto host_before = realm.host_record_bytes(0);
    Held other(realm.door_file("PLAYERS.INV"));
    ASSERT_TRUE(other.held());
    const ProcessResult result = realm.run_program({"1", realm.lord_dir()});
    other.release();

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "ERROR OPENING " + realm.door_file("PLAYERS.INV") +
                              "\n\rYour pack could not be read, so the visit ends here; it is "
                              "kept as it is.\n\r");
    EXPECT_EQ(read_file(realm.door_file("PLAYERS.INV")), packs);
    EXPECT_EQ(realm.host_record_bytes(0), host_before);
    EXPECT_EQ(realm.info_lines(1), info_before);
    EXPECT_FALSE(path_exists(realm.door_file("ZUL_IGMS.1")));
    EXPECT_EQ(last_log_line(), "Session not started: ERROR OPENING " +
                                   realm.door_file("PLAYERS.INV") +
                                   " Your pack could not be read, so the visit ends here; it is "
                                   "kept as it is.");
}

// The sibling module returns while another node holds the pack: the record read
// again has the default pack in its place, which must not reach the file.
TEST_F(HeldPackTest, HeldWhenASiblingModuleReturnsItIsKept) {
    ASSERT_EQ(symlink((std::string(KELVORA_BUILD_DIR) + "/tests/fake_sibling").c_str(),
                      realm.door_file("THESSA.EXE").c_str()),
              0);
    std::unique_ptr<PtySession> visit = realm.start_visit(1);
    ASSERT_TRUE(visit->wait_for(kRealmMenuLastLine, kAcrossNodes)) << visit->screen_text();
    {
        Held other(realm.door_file("PLAYERS.INV"));
        ASSERT_TRUE(other.held());
        const size_t from = visit->output().size();
        visit->send("1");
        ASSERT_TRUE(wait_printed(*visit, "ERROR OPENING " + realm.door_file("PLAYERS.INV"), from))
            << printed(*visit, from);
        ASSERT_TRUE(visit->wait_for(kRealmMenuLastLine, kAcrossNodes)) << visit->screen_text();
    }
    EXPECT_EQ(quit(*visit), 0) << visit->screen_text();
    EXPECT_EQ(read_file(realm.door_file("PLAYERS.INV")), packs);
    EXPECT_NE(log().find("ERROR: the pack of Sir Galahad was not written back to " +
                         realm.door_file("PLAYERS.INV") + ", as it could not be read"),
              std::string::npos)
        << log();
}

// Held when the visit ends: the pack the file keeps (here one a sibling wrote
// meanwhile) stays, and the log says the pack was not stored.
TEST_F(HeldPackTest, HeldAtTheEndItIsKept) {
    std::unique_ptr<PtySession> visit = realm.start_visit(1);
    ASSERT_TRUE(visit->wait_for(kRealmMenuLastLine, kAcrossNodes)) << visit->screen_text();
    ASSERT_TRUE(realm.give_items(0, {{-7, 5}}));
    const std::optional<std::string> changed = read_file(realm.door_file("PLAYERS.INV"));
    Held other(realm.door_file("PLAYERS.INV"));
    ASSERT_TRUE(other.held());
    EXPECT_EQ(quit(*visit), 0) << visit->screen_text();
    other.release();
    EXPECT_EQ(read_file(realm.door_file("PLAYERS.INV")), changed);
    EXPECT_NE(log().find("ERROR Opening: " + realm.door_file("PLAYERS.INV")), std::string::npos)
        << log();
    EXPECT_EQ(last_log_line(), "Session ended: the caller quit (errorlevel 0)");
}

} // namespace
} // namespace kelvora::e2e

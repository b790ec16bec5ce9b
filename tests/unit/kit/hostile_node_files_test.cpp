// A neighbour who can write the shared node directory: links in place of the
// node files never carry a send or a take to the file they name, the log says
// the file was a link, and a queue grown far beyond any honest backlog is taken
// with its excess dropped unread and logged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/store/record_codec.h"
#include "store_fixture.h"
#include "unit/platform/not_a_file.h"

using namespace kelvora;

namespace {

class HostileNodeFilesTest : public store_test::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        nodes = 2;
        echo = 0;
        write_host_file("PLAYER.DAT", {player});
    }
    void TearDown() override { nodes = 0; }

    bool lexists(const std::string& name) const {
        return std::filesystem::exists(std::filesystem::symlink_status(path(name)));
    }

    // Whether the log says path could not be opened because it was a link.
    bool logged_as_link(const std::string& path) const {
        return logged("ERROR Opening: " + path) &&
               logged(path + " is " + refusal_words(Refusal::link));
    }
};

// What this node does with a node file, and the file whose name the caller is
// told (the taken queue, for a queue taken by renaming).
struct NodeFileCase {
    const char* planted;
    const char* reported;
    void (*act)();
};

void send_action() {
    EXPECT_FALSE(IGMAction("hit\n\r", "", "", -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0));
}
void send_chat() {
    EXPECT_FALSE(Announce("said\n\r", "", "", 2, 0));
}
void take_actions() {
    ProcessIGMAction(1);
}
void take_chat() {
    std::vector<ChatSlot> slots;
    EXPECT_FALSE(take_chat_lines(slots));
    EXPECT_TRUE(slots.empty());
}

TEST_F(HostileNodeFilesTest, LinkedNodeFileIsRefusedAndSaidToBeALink) {
    const NodeFileCase cases[] = {
        {"ACTION.2", "ACTION.2", send_action},
        {"CHAT.2", "CHAT.2", send_chat},
        {"ACTION.1", "ACTTEMP.1", take_actions},
        {"CHAT.1", "CHATTEMP.1", take_chat},
    };
    const NotAFile kinds[] = {NotAFile::link_to_file, NotAFile::dangling_link};
    for (const NodeFileCase& c : cases) {
        for (const NotAFile kind : kinds) {
            SCOPED_TRACE(std::string(c.planted) + (kind == NotAFile::link_to_file
                                                       ? " linked to a private file"
                                                       : " as a dangling link"));
            write_file("ZUL_IGMS.2", "");
            write_file("INCHAT.2", "");
            ASSERT_TRUE(make_not_a_file(path(c.planted), kind, path("outside/")));
            const std::filesystem::path target = std::filesystem::read_symlink(path(c.planted));
            const int32_t gold = player.gold;

            c.act();

            const std::string shown = output();
            EXPECT_NE(shown.find("ERROR OPENING " + path(c.reported)), std::string::npos) << shown;
            EXPECT_EQ(shown.find("PRIVATE"), std::string::npos) << shown;
            EXPECT_TRUE(logged_as_link(path(c.reported)));
            EXPECT_EQ(player.gold, gold);
            if (kind == NotAFile::link_to_file) {
                EXPECT_EQ(file_text(target), kPrivateBytes);
            } else {
                EXPECT_FALSE(std::filesystem::exists(target)) << "created through the link";
            }
            // A sender leaves another node's queue as it found it; a taker
            // removes its own taken link, never what it names.
            if (std::string(c.planted) == c.reported) {
                EXPECT_TRUE(std::filesystem::is_symlink(path(c.planted)));
            } else {
                EXPECT_FALSE(lexists(c.planted));
                EXPECT_FALSE(lexists(c.reported));
            }
            std::filesystem::remove(path(c.planted));
            std::filesystem::remove_all(path("outside/"));
        }
    }
}

// A taken queue left by a pass that never ended is removed before the next take:
// as a link, the link itself goes and what it names stays.
TEST_F(HostileNodeFilesTest, LeftoverTakenQueueThatIsALinkIsRemovedItself) {
    for (const char* leftover : {"ACTTEMP.1", "CHATTEMP.1"}) {
        SCOPED_TRACE(leftover);
        ASSERT_TRUE(make_not_a_file(path(leftover), NotAFile::link_to_file, path("outside/")));
        const std::filesystem::path target = std::filesystem::read_symlink(path(leftover));
        write_file("ACTION.1", "");
        write_file("CHAT.1", "");
        ProcessIGMAction(1);
        std::vector<ChatSlot> slots;
        EXPECT_TRUE(take_chat_lines(slots));
        EXPECT_FALSE(lexists(leftover));
        EXPECT_EQ(file_text(target), kPrivateBytes);
        EXPECT_EQ(output().find("PRIVATE"), std::string::npos);
    }
}

std::string action_record(int32_t gold) {
    ActionRecord action = {};
    action.gold = gold;
    uint8_t bytes[kActionRecordSize];
    encode_action_record(action, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(HostileNodeFilesTest, QueueBeyondAnHonestBacklogIsTakenAndItsExcessDropped) {
    std::string queue;
    for (size_t i = 0; i < kQueueRecordsMax + 3; ++i) {
        queue += action_record(1);
    }
    write_file("ACTION.1", queue);
    const int32_t gold = player.gold;
    ProcessIGMAction(1);
    EXPECT_EQ(player.gold, gold + static_cast<int32_t>(kQueueRecordsMax));
    EXPECT_FALSE(exists("ACTION.1"));
    EXPECT_FALSE(exists("ACTTEMP.1"));
    EXPECT_TRUE(logged(path("ACTTEMP.1") + " held " + std::to_string(queue.size()) + " bytes, " +
                       std::to_string(kQueueRecordsMax + 3) + " records; the first " +
                       std::to_string(kQueueRecordsMax) + " were taken, the rest dropped"))
        << read_file("KELV001.LOG");

    // Exactly the most a node takes: all of it, and nothing logged.
    write_file("ACTION.1", queue.substr(0, kQueueRecordsMax * kActionRecordSize));
    const size_t lines = log_texts().size();
    ProcessIGMAction(1);
    EXPECT_EQ(player.gold, gold + 2 * static_cast<int32_t>(kQueueRecordsMax));
    EXPECT_EQ(log_texts().size(), lines);
}

// A sparse chat file of a gigabyte costs no disk and would cost the session a
// gigabyte of memory if it were read whole.
TEST_F(HostileNodeFilesTest, HugeSparseChatFileGivesTheMostANodeTakes) {
    constexpr off_t kGigabyte = off_t{1} << 30;
    write_file("CHAT.1", "first line\n\r");
    ASSERT_EQ(truncate(path("CHAT.1").c_str(), kGigabyte), 0);
    std::vector<ChatSlot> slots;
    ASSERT_TRUE(take_chat_lines(slots));
    ASSERT_EQ(slots.size(), kChatSlotsMax);
    EXPECT_STREQ(slots[0].data(), "first line\n\r");
    EXPECT_STREQ(slots[1].data(), "");
    EXPECT_FALSE(exists("CHAT.1"));
    EXPECT_FALSE(exists("CHATTEMP.1"));
    EXPECT_TRUE(logged(path("CHATTEMP.1") + " held " + std::to_string(kGigabyte) + " bytes, " +
                       std::to_string(kGigabyte / kTextSlotSize) + " slots; the first " +
                       std::to_string(kChatSlotsMax) + " were taken, the rest dropped"))
        << read_file("KELV001.LOG");
}

} // namespace

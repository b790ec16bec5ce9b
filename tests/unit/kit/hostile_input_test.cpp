// What a hostile caller may try: typing the program's own notices as arena
// commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "deeds_fixture.h"
#include "igm_sdk/actions/dispatch.h"

using namespace kelvora;

namespace {

constexpr auto npos = std::string::npos;

// --- Commands typed in the arena -------------------------------------------------

// The caller is on node 1 of four; every node runs a module and is in the arena,
// so anything sent would leave a file.
class TypedCommandTest : public deeds_test::RealmTest {
  protected:
    void SetUp() override {
        RealmTest::SetUp();
        echo = 1;
        for (int n = 1; n <= 4; ++n) {
            mark("ZUL_IGMS", n);
            mark("INCHAT", n);
        }
    }

    // The node files written since the last call, removed.
    std::vector<std::string> sent() {
        std::vector<std::string> files;
        for (int n = 1; n <= 4; ++n) {
            for (const char* stem : {"ACTION.", "CHAT."}) {
                const std::string name = stem + std::to_string(n);
                if (exists(name)) {
                    files.push_back(name);
                    std::filesystem::remove(path(name));
                }
            }
        }
        return files;
    }
};

TEST_F(TypedCommandTest, NoticesAndMessagesTypedAsCommandsAreRefused) {
    const char* const forged[] = {
        "ALLDEAD",    "DEAD!USER",  "dead!user", "ENTERCHAT!", "ExitChat!",
        "FAIRYALIVE", "LOGOFFNOW!", "logonnow!", "NEEDHEALTH", "NEW!NPC!",
        "REVIVEUSER", "PAGEUSER",   "whisper",
    };
    for (const char* keyword : forged) {
        SCOPED_TRACE(keyword);
        typed_chat_action("Hero", keyword, 2);
        EXPECT_EQ(output(), "What?!?!\n\r");
        EXPECT_EQ(sent(), std::vector<std::string>{});
    }
}

TEST_F(TypedCommandTest, TheCallersOwnDeedsAreStillTyped) {
    player.strength = 100; // every blow hits: 80 at least against no defence
    opponent.defence = 0;
    opponent.hit_points = 10;
    player.gold = 1000;
    struct Case {
        const char* keyword;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"attack", {"CHAT.1", "ACTION.2", "CHAT.2", "CHAT.3", "CHAT.4"}},
        {"Heal", {"CHAT.1", "ACTION.2", "CHAT.2", "CHAT.3", "CHAT.4"}},
        {"WANTTOF", {"ACTION.2"}},
        {"KISS", {"CHAT.1", "CHAT.2", "CHAT.3", "CHAT.4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        typed_chat_action("Hero", c.keyword, 2);
        EXPECT_EQ(output().find("What?!?!"), npos);
        EXPECT_EQ(sent(), c.files);
    }
}

} // namespace

// The menu key reader and the boxed prompts: type-ahead is dropped, keys come
// back upper-cased, and a prompt takes only the keys it offers, in the window and
// in the plain form.
#include <gtest/gtest.h>

#include "door/memory_link.h"
#include "door/od.h"
#include "hub_realm.h"
#include "igm_sdk/screen/prompts.h"
#include "igm_sdk/screen/wait_work.h"
#include "igm_sdk/session/session_waits.h"
#include "igm_sdk/store/record_codec.h"

using namespace kelvora;

namespace {

// Types one key every 100 ms, the way a caller tries keys one after another: each
// reaches the menu after it has asked.
std::string drip_keys;
int64_t drip_next_at = 0;
int64_t drip_clock() {
    const int64_t now = hub_test::typist_clock();
    if (!drip_keys.empty() && now >= drip_next_at) {
        memory_link_type(drip_keys.substr(0, 1));
        drip_keys.erase(0, 1);
        drip_next_at = now + 100;
    }
    return now;
}

class PromptsTest : public hub_test::HubRealm {
  protected:
    // GetMenu checks the caller is alive while it waits.
    void SetUp() override {
        HubRealm::SetUp();
        player = hub_test::make_warrior("Tester");
    }
    void TearDown() override {
        set_wait_work(WaitWork{});
        HubRealm::TearDown();
    }
};

TEST_F(PromptsTest, GetMenuDropsTypeAheadAndUpperCases) {
    memory_link_type("zz");
    od_printf("MENU?");
    hub_test::type_at_menu("MENU?", "b");
    EXPECT_EQ(GetMenu(), 'B');
    od_printf("AGAIN?");
    hub_test::type_at_menu("AGAIN?", "\r");
    EXPECT_EQ(GetMenu(), '\r');
}

// With the work a session hands the waits, a blow queued for this node lands
// while the caller sits at a menu: after the key when the menu waits for keys
// (polltime 0), before it when the menu polls, so there the window's pause takes
// the first key typed.
TEST_F(PromptsTest, MenuWaitTakesTheQueueTheSessionHandsIt) {
    struct Case {
        uint16_t polltime;
        unsigned char key;
    };
    for (const Case c : {Case{0, 'B'}, Case{50, 'X'}}) {
        polltime = c.polltime;
        player.hit_points = 20;
        hand_waits_their_work();
        ActionRecord blow = {};
        std::snprintf(blow.text1, sizeof blow.text1, "Slapped by a stranger!\n\r");
        blow.hit_points = -5;
        std::string bytes(kActionRecordSize, '\0');
        encode_action_record(blow, reinterpret_cast<uint8_t*>(bytes.data()));
        write_bytes("ACTION.1", bytes);
        od_clr_scr();
        od_printf("MENU?");
        memory_link_take_output();
        hub_test::type_at_menu("MENU?", "bx");
        EXPECT_EQ(GetMenu(), c.key) << c.polltime;
        EXPECT_NE(memory_link_take_output().find("Slapped by a stranger!"), std::string::npos)
            << c.polltime;
        EXPECT_EQ(player.hit_points, 15) << c.polltime;
        EXPECT_FALSE(file_exists(path("ACTION.1").c_str())) << c.polltime;
    }
}

TEST_F(PromptsTest, PromptBoxTakesOnlyItsKeys) {
    for (const bool window : {true, false}) {
        od_control.user_ansi = window;
        od_clr_scr();
        od_printf("ASK%d", window ? 1 : 0);
        hub_test::type_at_menu("ASK", ""); // the watchdog only
        drip_keys = "xq7y";
        od_set_clock(drip_clock);
        EXPECT_EQ(PromptBox("Go on?", "Answer Y or N", "YN", 0), 'Y') << window;
        // The prompt leaves the screen as it found it.
        EXPECT_EQ(od_screen_model().row_text(1), window ? "ASK1" : "ASK0");
    }
}

// After a blinking red answer the pause's blanks only clear: a terminal that
// draws blink as a bright background would show them as a bar.
TEST_F(PromptsTest, PauseBlanksAreWrittenPlain) {
    od_clr_scr();
    od_printf("`bright red flashing`Yes\n\r");
    memory_link_type(" ");
    kelvora::pause();
    for (int column = 1; column <= 25; ++column) {
        EXPECT_EQ(od_screen_model().cell(2, column).attribute, 0x07) << column;
    }
    EXPECT_EQ(od_screen_model().cell(2, 26).ch, '<');
    EXPECT_EQ(od_screen_model().cell(2, 26).attribute, 0x02);
}

TEST_F(PromptsTest, PromptStringAnswersIntoTheBuffer) {
    od_printf("NAME?");
    hub_test::type_at_menu("NAME?", "Ann\x01\r");
    char answer[21] = {};
    PromptString("Your name?", answer, 20, 32, 127, 1);
    EXPECT_STREQ(answer, "Ann");
}

} // namespace

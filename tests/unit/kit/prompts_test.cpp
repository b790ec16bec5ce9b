// The menu key reader and the boxed prompts: type-ahead is dropped, keys come
// back upper-cased, and a prompt takes only the keys it offers, in the window and
// in the plain form.
#include <gtest/gtest.h>

#include "door/memory_link.h"
#include "door/od.h"
#include "hub_realm.h"
#include "igm_sdk/screen/prompts.h"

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

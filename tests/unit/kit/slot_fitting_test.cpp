// Texts that name warriors, made to fit their 120-byte slots: every name arrives
// whole and the texts show on the receiving screen exactly as the texts they
// stand for, whether they were written with fewer colour codes or their rest was
// moved to the next slot; a name's colour codes colour the name only, and one it
// leaves open swallows nothing.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "deeds_fixture.h"
#include "door/colour_codes.h"
#include "door/memory_link.h"
#include "door/screen_model.h"
#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/actions/fitted_text.h"
#include "igm_sdk/nodes/node_files.h"

using namespace kelvora;

namespace {

// The screen an ANSI caller in the arena sees once texts are printed one after
// another from the top left corner: every cell with its attribute.
std::string screen_after(const std::vector<std::string>& texts) {
    od_control.user_ansi = true;
    od_clr_scr();
    od_set_attrib(0x02);
    for (const std::string& text : texts) {
        od_printf("%s", text.c_str());
    }
    std::string cells(OD_SCREEN_BYTES, '\0');
    od_screen_model().save(reinterpret_cast<unsigned char*>(cells.data()));
    memory_link_take_output();
    od_control.user_ansi = false;
    return cells;
}

bool has_slot_lengths(const std::vector<std::string>& slots) {
    return std::all_of(slots.begin(), slots.end(),
                       [](const std::string& s) { return s.size() <= kSlotTextLength; });
}

// One slot holds the shown name whole.
bool keeps_whole(const std::vector<std::string>& slots, const std::string& shown_name) {
    return std::any_of(slots.begin(), slots.end(), [&](const std::string& s) {
        return without_colour_codes(s, '`').find(shown_name) != std::string::npos;
    });
}

class SlotFittingTest : public deeds_test::RealmTest {
  protected:
    void SetUp() override {
        RealmTest::SetUp();
        mark("INCHAT", 2);
        mark("ZUL_IGMS", 2);
    }
};

TEST_F(SlotFittingTest, AWhisperFromALongHandleArrivesWholeAndShowsAsItsText) {
    struct Case {
        const char* handle;
        const char* node_text;
        size_t slots;
    };
    const Case cases[] = {
        {"Abcdefghij", "1", 1},           // 119 characters: sent as it stands
        {"Sir Galahad the Bold", "1", 1}, // fits once its colour names are shorter
        {"Sir Galahad the Bold", "9999", 2},
        {"`red`Sir Galahad Bol", "255", 2}, // the text's colour back after the name
        {"Sir`bright red`Gal`", "12", 2},   // its open code closed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        std::snprintf(node, sizeof node, "%s", c.node_text);
        std::filesystem::remove(path("CHAT.2"));
        ChatAction(c.handle, "WHISPER", 2, 0, 0);
        const std::vector<std::string> slots = chat(2);
        EXPECT_EQ(slots.size(), c.slots);
        EXPECT_TRUE(has_slot_lengths(slots));
        const std::string handle = with_closed_colour_codes(c.handle, '`');
        const std::string restore = changes_colour(handle, '`') ? "`Bright Green`" : "";
        const std::string whole = "`dark green`...Shhhh...`Bright Green`" + handle + restore +
                                  " `Dark Green`whispered the following to you from node `bright "
                                  "green`" +
                                  c.node_text + ".\n\r";
        if (whole.size() <= kSlotTextLength) {
            EXPECT_EQ(slots, std::vector<std::string>{whole});
        }
        EXPECT_TRUE(keeps_whole(slots, without_colour_codes(handle, '`')));
        EXPECT_EQ(screen_after(slots), screen_after({whole}));
    }
}

TEST_F(SlotFittingTest, NoticesBetweenLongNamesArriveWhole) {
    const char* const actor = "Abcdefghijklmnopqrst";
    std::snprintf(opponent.plain_name, sizeof opponent.plain_name, "Zyxwvutsrq ponmlkjih");
    opponent.level = 1;
    opponent.hit_max = 30000;
    opponent.hit_points = 30000 - 12345;
    player.gold = 1000000;
    ChatAction(actor, "HEAL", 2, 0, 0);
    const std::string heal = std::string("`Bright white`") + actor +
                             " `cyan`healed `bright white`Zyxwvutsrq ponmlkjih`cyan` of "
                             "`bright cyan`12345`cyan` points of damage! \n\r";
    const std::vector<std::string> heal_slots = chat(2);
    EXPECT_TRUE(has_slot_lengths(heal_slots));
    EXPECT_TRUE(keeps_whole(heal_slots, "Zyxwvutsrq ponmlkjih"));
    EXPECT_EQ(screen_after(heal_slots), screen_after({heal}));

    player.level = 30000;
    std::filesystem::remove(path("ACTION.2"));
    while (!exists("ACTION.2")) {
        ChatAction(actor, "hook", 2, 0, 0); // until it lands
    }
    const auto records = queue(2);
    ASSERT_EQ(records.size(), 1u);
    const std::vector<std::string> hook_slots = {records[0].text1, records[0].text2,
                                                 records[0].text3};
    const std::string hook = std::string("`Bright Green`") + actor +
                             " `Dark Green` has struck you with a solid right hook for `Bright "
                             "green`" +
                             std::to_string(-records[0].hit_points) + " `dark green` damage!\n\r";
    EXPECT_TRUE(has_slot_lengths(hook_slots));
    EXPECT_TRUE(keeps_whole(hook_slots, actor));
    EXPECT_EQ(screen_after(hook_slots), screen_after({hook}));
}

// "V`0ic" once made every notice read "VDark Greenhas entered the Arena of Warriors!".
TEST_F(SlotFittingTest, AHandlesColourCodesColourTheHandleOnly) {
    mark("INCHAT", 3);
    struct Case {
        const char* handle;
        const char* action;
        const char* sent; // what node 3 reads
    };
    const Case cases[] = {
        {"V`0ic", "KISS", "`cyan`V0ic kisses Orc on the forehead. How sweet.\n\r"},
        {"`red`Vic", "KISS", "`cyan``red`Vic`cyan` kisses Orc on the forehead. How sweet.\n\r"},
        {"Vi``c", "KISS", "`cyan`Vi``c kisses Orc on the forehead. How sweet.\n\r"},
        {"`red`Vic", "ANGRY", "`Bright red``red`Vic`red` is very angry!!!\n\r"},
        {"V\x9b"
         "2Jic\x1b",
         "SMILE", "`Bright yellow`V2Jic`yellow` smiles happily.\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        std::filesystem::remove(path("CHAT.3"));
        ChatAction(c.handle, c.action, kEveryNode, 0, 0);
        EXPECT_EQ(chat(3), std::vector<std::string>{c.sent});
    }
    std::filesystem::remove(path("ACTION.3"));
    mark("ZUL_IGMS", 3);
    ChatAction("V`0ic", "ENTERCHAT!", kEveryNode, 0, 0);
    const auto records = queue(3);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].text1, "`Bright Green`V0ic `Dark Green`has entered the Arena of "
                                   "Warriors!\n\r");
}

TEST(FitTexts, CutsAtABlankOutsideNamesAndColourNames) {
    struct Case {
        std::string text;
        NameList names;
        std::vector<std::string> slots;
    };
    const std::string words = std::string(100, 'a') + " ";
    const Case cases[] = {
        {words + "Sir Galahad of the Lake is here\n\r",
         {"Sir Galahad of the Lake"},
         {words, "Sir Galahad of the Lake is here\n\r"}},
        {words + "then `bright red`something`bright green` else\n\r",
         {},
         {words + "then ", "`bright red`something`bright green` else\n\r"}},
        {std::string(130, 'b'), {}, {std::string(119, 'b'), std::string(11, 'b')}},
        // Shorter colour names first: one slot, no cut.
        {"`Dark Green`" + std::string(110, 'c') + "\n\r",
         {},
         {"`green`" + std::string(110, 'c') + "\n\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char texts[3][kComposedTextSize] = {};
        c.text.copy(texts[0], c.text.size());
        fit_texts(texts[0], texts[1], texts[2], c.names);
        std::vector<std::string> slots;
        for (const char* text : texts) {
            if (text[0] != '\0') {
                slots.push_back(text);
            }
        }
        EXPECT_EQ(slots, c.slots);
    }
}

// The rest of a first text takes the second slot, and what was there moves down;
// with no free slot the texts stay for the slot's own cut.
TEST(FitTexts, MovesTheLaterTextsDownOnlyIntoAFreeSlot) {
    const std::string long_text = std::string(100, 'a') + " " + std::string(30, 'b');
    char texts[3][kComposedTextSize] = {};
    long_text.copy(texts[0], long_text.size());
    std::strcpy(texts[1], "second");
    fit_texts(texts[0], texts[1], texts[2], {});
    EXPECT_EQ(std::string(texts[0]), std::string(100, 'a') + " ");
    EXPECT_EQ(std::string(texts[1]), std::string(30, 'b'));
    EXPECT_STREQ(texts[2], "second");

    std::strcpy(texts[2], "third");
    long_text.copy(texts[0], long_text.size());
    texts[0][long_text.size()] = '\0';
    fit_texts(texts[0], texts[1], texts[2], {});
    EXPECT_EQ(std::string(texts[0]), long_text);
}

} // namespace

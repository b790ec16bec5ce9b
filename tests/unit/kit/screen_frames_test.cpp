// Every screen that waits for the caller, read on the toolkit's screen model: where
// the cursor rests, that the shipped picture of its topic keeps out of every cell
// the screen writes (the screens are shown over a stand-in picture in a colour no
// text uses, so the cells they wrote are the ones that lost it), and that every
// window's text stays inside the window's border.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "door/memory_link.h"
#include "door/od.h"
#include "door/screen_model.h"
#include "hub_realm.h"
#include "igm_sdk/arena/arena.h"
#include "igm_sdk/arena/chat_entry.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/hub/courier.h"
#include "igm_sdk/hub/telegram.h"
#include "igm_sdk/items/catalogue.h"
#include "igm_sdk/items/inventory.h"
#include "igm_sdk/items/spells.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/npcs/death.h"
#include "igm_sdk/screen/prompts.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/record_codec.h"
#include "kelvora/kelvora.h"
#include "screen_script.h"

using namespace kelvora;
using hub_test::script;
using hub_test::Step;

namespace {

constexpr auto npos = std::string::npos;

// Bright magenta on magenta: the stand-in pictures' colour, which no text uses.
constexpr unsigned char kStandIn = 0x5D;
constexpr int kArtRows = 24;

// A caller's name as long as names get.
constexpr const char* kLongName = "Bartholomew Ironfist";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A topic's shipped ANSI picture as a terminal shows it.
ScreenModel shipped_art(const std::string& topic) {
    std::string bytes = read_file(std::string(KELVORA_SOURCE_DIR) + "/data/art/" + topic + ".ans");
    bytes = bytes.substr(0, bytes.find('\x1a'));
    ScreenModel art;
    art.feed(bytes.data(), bytes.size());
    return art;
}

std::vector<std::string> shipped_ansi_topics() {
    std::vector<std::string> topics;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KELVORA_SOURCE_DIR) + "/data/art/")) {
        if (entry.path().extension() == ".ans") {
            topics.push_back(entry.path().stem().string());
        }
    }
    return topics;
}

// A cell a caller sees: a character, or a coloured background.
bool visible(const ScreenCell& cell) {
    const bool blank = cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF;
    return !blank || (cell.attribute & 0x70) != 0;
}

// Every cell of rows 1 to 24 in the stand-in colour, the topic's name in the first
// row for the script to find, and the cursor left where the shipped picture
// leaves it, so text that follows the picture lands where it would.
std::string stand_in_art(const std::string& topic) {
    const ScreenModel shipped = shipped_art(topic);
    std::string art;
    for (int row = 1; row <= kArtRows; ++row) {
        std::string cells(OD_SCREEN_COLUMNS, '\xFE');
        if (row == 1) {
            cells.replace(0, topic.size() + 2, "[" + topic + "]");
        }
        art += "\x1b[" + std::to_string(row) + ";1H\x1b[1;35;45m" + cells;
    }
    art += "\x1b[0m\x1b[" + std::to_string(shipped.cursor_row()) + ";" +
           std::to_string(shipped.cursor_column()) + "H";
    return art;
}

// The same colour over the whole screen, for windows that open over a screen
// without clearing it.
void paint_stand_in_screen() {
    std::string fill = "\x1b[1;35;45m";
    for (int row = 1; row <= OD_SCREEN_ROWS; ++row) {
        fill += "\x1b[" + std::to_string(row) + ";1H" + std::string(OD_SCREEN_COLUMNS, '\xFE');
    }
    fill += "\x1b[0m\x1b[1;1H";
    od_disp_emu(fill.c_str(), true);
}

std::string where(int row, int column) {
    return "row " + std::to_string(row) + " column " + std::to_string(column);
}

// The cells a screen wrote (the stand-in colour gone) on which the shipped picture
// shows something, and the cursor resting on the picture.
::testing::AssertionResult art_keeps_clear(const ScreenModel& shown, const std::string& topic) {
    const ScreenModel art = shipped_art(topic);
    std::string clashes;
    int count = 0;
    for (int row = 1; row <= kArtRows; ++row) {
        for (int column = 1; column <= OD_SCREEN_COLUMNS; ++column) {
            if (shown.cell(row, column).attribute != kStandIn && visible(art.cell(row, column))) {
                if (++count <= 8) {
                    clashes += "\n  " + where(row, column) + ": '" +
                               static_cast<char>(shown.cell(row, column).ch) + "' over the picture";
                }
            }
        }
    }
    if (visible(art.cell(shown.cursor_row(), shown.cursor_column()))) {
        clashes += "\n  the cursor rests on the picture at " +
                   where(shown.cursor_row(), shown.cursor_column());
    }
    if (clashes.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << topic << ": " << count << " cells of text over the picture" << clashes << "\n"
           << shown.text();
}

// Where the cursor waits: right after a prompt's text, or at a given cell; a
// picture shown until a key is pressed leaves it where the picture ends.
struct Rest {
    const char* after = nullptr;
    int row = 0;
    int column = 0;
};

::testing::AssertionResult cursor_rests(const ScreenModel& shown, const Rest& rest) {
    if (rest.after == nullptr && rest.row == 0) {
        return ::testing::AssertionSuccess();
    }
    int row = rest.row;
    int column = rest.column;
    if (rest.after != nullptr) {
        row = 0;
        for (int r = OD_SCREEN_ROWS; r >= 1 && row == 0; --r) {
            const size_t at = shown.row_text(r).rfind(rest.after);
            if (at != npos) {
                row = r;
                column = static_cast<int>(at + std::strlen(rest.after)) + 1;
            }
        }
        if (row == 0) {
            return ::testing::AssertionFailure() << "no \"" << rest.after << "\" on\n"
                                                 << shown.text();
        }
    }
    if (shown.cursor_row() == row && shown.cursor_column() == column) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the cursor rests at " << where(shown.cursor_row(), shown.cursor_column())
           << ", not at " << where(row, column) << "\n"
           << shown.text();
}

// --- The realm ---------------------------------------------------------------------

class ScreenFrames : public hub_test::HubRealm {
  public:
    void SetUp() override {
        HubRealm::SetUp();
        od_set_clock(hub_test::script_clock);
        hub_test::start_script({});
        showuninstalled = 1;
        total_npcs = 0;
        max_resurrections = 3;
        std::memset(spell, 0, sizeof spell);
        std::snprintf(executable, sizeof executable, "KELVORA.EXE");
        for (const char* catalogue : {"TREASURE.DAT", "SPECIAL.DAT"}) {
            std::filesystem::copy_file(std::string(KELVORA_BUILD_DIR) + "/" + catalogue,
                                       path(catalogue));
        }
        for (const std::string& topic : shipped_ansi_topics()) {
            std::ofstream(path((topic + ".ANS").c_str()), std::ios::binary) << stand_in_art(topic);
        }
        player = hub_test::make_warrior(kLongName);
        player.gold = 123456789;
        player.bank = 987654321;
        player.gems = 999;
        player.hit_points = 500;
        player.hit_max = 500;
        player.level = 12;
        fill_pack();
        store_player();
    }

    void TearDown() override {
        hub_test::start_script({});
        HubRealm::TearDown();
    }

    // Every slot taken: the treasures, then the special items, each used often.
    void fill_pack() {
        int slot = 0;
        for (int16_t item = 1; slot < kInventorySlots && item <= 16; ++item, ++slot) {
            player.items[slot] = item;
            player.item_counts[slot] = 99;
        }
        for (int16_t item = -17; slot < kInventorySlots; --item, ++slot) {
            player.items[slot] = item;
            player.item_counts[slot] = 99;
        }
    }

    // Runs a screen while the steps are played; the screen may end the visit.
    void play(std::vector<Step> steps, const std::function<void()>& screen) {
        hub_test::start_script(std::move(steps));
        hub_test::type_at_menu("", ""); // a fresh watchdog
        try {
            screen();
        } catch (const hub_test::WaitedTooLong&) {
            ADD_FAILURE() << "waited at step " << hub_test::next_step << ":\n"
                          << od_screen_model().text();
            return;
        } catch (const hub_test::SessionEnded&) {
        }
        EXPECT_EQ(hub_test::next_step, script.size()) << "the screen left before its last step";
    }

    // The numbers of the shipped items, special ones included.
    static std::vector<int16_t> shipped_items() {
        std::vector<int16_t> items;
        for (int16_t item = 1; GetTreasureData(item) == 1; ++item) {
            items.push_back(item);
        }
        for (int16_t item = -1; GetTreasureData(item) == 1; --item) {
            items.push_back(item);
        }
        return items;
    }

    // The first shipped item drawn with picture, 0 for none.
    static int16_t item_with_picture(int picture) {
        for (const int16_t item : shipped_items()) {
            if (GetTreasureData(item) == 1 && current_treasure.picture == picture) {
                return item;
            }
        }
        return 0;
    }

    // The widest of the item texts first to last, and the item that holds it.
    static std::pair<int16_t, std::string> widest_item_text(int first, int last) {
        std::pair<int16_t, std::string> widest = {0, ""};
        for (const int16_t item : shipped_items()) {
            GetTreasureData(item);
            for (int line = first; line <= last; ++line) {
                if (std::strlen(current_treasure.text[line]) > widest.second.size()) {
                    widest = {item, current_treasure.text[line]};
                }
            }
        }
        return widest;
    }

    // The caller's record on disk, as a sibling module leaves it.
    void store_player() const { write_records("PLAYER.DAT", {player}); }

    // The host's node information for this node, as the host writes it.
    void write_info_file() const {
        std::ofstream(path("INFO.1"), std::ios::binary)
            << "0\n3\nRIP NO\nFAIRY NO\n60\n"
            << kLongName << "\nBartholomew\nIronfist\n0\n0\n0\nFOSSIL\nnode 1\nCLEAN MODE OFF\n";
    }

    // A record for this node's queue.
    void queue_action(const std::string& text1, const std::string& text2, const std::string& text3,
                      int16_t hit_points) {
        ActionRecord rec;
        std::memset(&rec, 0, sizeof rec);
        std::snprintf(rec.text1, sizeof rec.text1, "%s", text1.c_str());
        std::snprintf(rec.text2, sizeof rec.text2, "%s", text2.c_str());
        std::snprintf(rec.text3, sizeof rec.text3, "%s", text3.c_str());
        rec.hit_points = hit_points;
        uint8_t raw[kActionRecordSize];
        encode_action_record(rec, raw);
        std::ofstream(node_file("ACTION", node), std::ios::binary | std::ios::app)
            .write(reinterpret_cast<const char*>(raw), sizeof raw);
    }

    // A telegram of three full lines from a caller with a long name, composed as
    // the sender's chat entry composes it.
    ChatLines longest_telegram() {
        const bool ansi = od_control.user_ansi;
        od_control.user_ansi = false;
        memory_link_type(std::string(53, 'a') + "\r" + std::string(53, 'b') + "\r" +
                         std::string(53, 'c') + "\r");
        ChatLines lines;
        GetChatLines(lines.text[0], lines.text[1], lines.text[2], 0, kLongName, "unused");
        od_control.user_ansi = ansi;
        od_clr_scr();
        return lines;
    }

    // The arena from its door to its action help and its pop-up menu, and out.
    void visit_arena() {
        play(
            {
                {"[KELV0003]", "", " "},
                {"Enter the handle", "", "\r"},
                {"On-line", "Enter the handle", " "},
                {"for a menu of commands", "On-line", "\\"},
                {"Enter the action command", "", "h\r"},
                {"[KELV0004]", "", " "},
                {"Enter the action command", "[KELV0004]", "\r"},
                {"", "", "/?"},
                {"Command Menu", "", "\x1b"},
                {"", "Command Menu", "/e"},
            },
            IGMArena);
    }
};

// --- Pictures and where the cursor rests -------------------------------------------

constexpr const char* kPause = "< Press any key to continue >";
constexpr const char* kMenuEnd = "Q)uit back to L.O.R.D.";

// The realm menu's key for a screen, the screen until it shows `shows`, and back
// to the menu to quit.
void from_menu(ScreenFrames& t, const char* key, const char* shows) {
    t.play({{kMenuEnd, "", key}, {shows, kMenuEnd, " "}, {kMenuEnd, shows, "Q"}}, Title);
}

// How each screen is brought up, as the caller meets it.
void realm_menu(ScreenFrames& t) {
    t.play({{kMenuEnd, "", "Q"}}, Title);
}
void map(ScreenFrames& t) {
    from_menu(t, "V", "[KELV0002]");
}
void information(ScreenFrames& t) {
    from_menu(t, "I", "Thank you to all");
}
void players_list(ScreenFrames& t) {
    from_menu(t, "L", "Listing of all LORD");
}
void warrior_screen(ScreenFrames& t) {
    from_menu(t, "Y", "Player Skills");
}
void pack(ScreenFrames& t) {
    t.play({{"Press <Enter> to Return", "", "\r"}}, DropInventory);
}
void couriers(ScreenFrames& t) {
    t.play({{"R)eturn", "", "R"}}, [] { Courier(1); });
}
void courier_deposit(ScreenFrames& t) {
    t.play({{"R)eturn", "", "D"}, {"Deposit how many", "", "0\r"}}, [] { Courier(1); });
}
void courier_withdrawal(ScreenFrames& t) {
    t.play({{"R)eturn", "", "W"}, {"Withdraw how many", "", "0\r"}}, [] { Courier(1); });
}
void spells(ScreenFrames& t) {
    t.play({{"Cancels): ", "", "\r"}}, CastSpell);
}
void death(ScreenFrames& t) {
    player.hit_points = 0;
    t.play({{"[ZUL_0006]", "", " "}, {"resurrect you", "", "N"}, {"enter the after life", "", " "}},
           Alive);
}
void arena(ScreenFrames& t) {
    t.visit_arena();
}

// The screens that wait for the caller. At the step named, the shipped picture of
// the screen's topic must keep clear of the text, and the cursor rest where the
// answer goes.
struct WaitingScreen {
    const char* name;
    void (*show)(ScreenFrames&);
    size_t step;
    const char* topic; // nullptr for a screen without a picture
    Rest rest;
};

const WaitingScreen kWaitingScreens[] = {
    {"RealmMenu", realm_menu, 0, "KELV0001", {nullptr, 22, 1}},
    {"Map", map, 1, "KELV0002", {kPause}},
    {"Information", information, 1, nullptr, {kPause}},
    {"PlayersList", players_list, 1, nullptr, {kPause}},
    {"WarriorScreen", warrior_screen, 1, nullptr, {kPause}},
    {"Pack", pack, 0, "Empty", {nullptr, 22, 1}},
    {"Couriers", couriers, 0, "ZUL_0005", {nullptr, 15, 1}},
    {"CourierDeposit", courier_deposit, 1, "ZUL_0005", {"ALL)? : "}},
    {"CourierWithdrawal", courier_withdrawal, 1, "ZUL_0005", {"ALL)? : "}},
    {"Spells", spells, 0, "ZUL_0007", {"Cancels): "}},
    {"Death", death, 0, "ZUL_0006", {}},
    {"ArenaDoor", arena, 0, "KELV0003", {kPause}},
    {"ArenaChat", arena, 3, nullptr, {nullptr, 3, 1}},
    {"ArenaActions", arena, 5, "KELV0004", {kPause}},
};

void PrintTo(const WaitingScreen& s, std::ostream* os) {
    *os << s.name;
}

class WaitingScreens : public ScreenFrames, public ::testing::WithParamInterface<WaitingScreen> {};

TEST_P(WaitingScreens, PictureKeepsClearAndTheCursorWaitsForTheAnswer) {
    const WaitingScreen& s = GetParam();
    s.show(*this);
    ASSERT_GT(script.size(), s.step);
    const ScreenModel& shown = script[s.step].model;
    if (s.topic != nullptr) {
        EXPECT_TRUE(art_keeps_clear(shown, s.topic));
    }
    EXPECT_TRUE(cursor_rests(shown, s.rest));
}

INSTANTIATE_TEST_SUITE_P(Screens, WaitingScreens, ::testing::ValuesIn(kWaitingScreens),
                         [](const auto& test) { return std::string(test.param.name); });

// Each object's picture lies below the view's window and its prompt.
TEST_F(ScreenFrames, ObjectPicturesKeepClearOfTheirWindow) {
    for (int picture = 1; picture <= 8; ++picture) {
        SCOPED_TRACE(picture);
        const int16_t item = item_with_picture(picture);
        ASSERT_NE(item, 0) << "no shipped item is drawn with picture " << picture;
        char topic[16];
        std::snprintf(topic, sizeof topic, "OBJS%4.4d", picture);
        play({{"You see before you...", "", " "}}, [item] { ViewObject(item); });
        EXPECT_TRUE(art_keeps_clear(script[0].model, topic));
        EXPECT_TRUE(cursor_rests(script[0].model, {"< Press any key to Continue >"}));
    }
}

// --- Pictures with frames and names of their own ---------------------------------

// The pictures drawn inside a frame of their own: the frame's lines stand on the
// black screen, with only the caption in them, and nothing lies outside.
struct FramedPicture {
    const char* topic;
    int left, top, right, bottom;
};

const FramedPicture kFramedPictures[] = {
    {"ZUL_0005", 43, 4, 79, 14},
    {"KELV0002", 1, 1, 79, 23},
    {"KELV0004", 1, 1, 79, 23},
};

bool box_drawing(unsigned char ch) {
    return ch >= 0xB3 && ch <= 0xDA;
}

TEST(ShippedArt, FramedPicturesStayInsideTheirFrames) {
    for (const FramedPicture& f : kFramedPictures) {
        SCOPED_TRACE(f.topic);
        const ScreenModel art = shipped_art(f.topic);
        for (int row = 1; row <= OD_SCREEN_ROWS; ++row) {
            for (int column = 1; column <= OD_SCREEN_COLUMNS; ++column) {
                const ScreenCell& cell = art.cell(row, column);
                const bool inside =
                    row >= f.top && row <= f.bottom && column >= f.left && column <= f.right;
                const bool edge = inside && (row == f.top || row == f.bottom || column == f.left ||
                                             column == f.right);
                if (!inside) {
                    EXPECT_FALSE(visible(cell)) << where(row, column) << " lies outside the frame";
                } else if (edge) {
                    const bool caption =
                        cell.ch >= 0x20 && cell.ch < 0x7F && (row == f.top || row == f.bottom);
                    EXPECT_TRUE(box_drawing(cell.ch) || caption)
                        << where(row, column) << " breaks the frame with '" << cell.ch << "'";
                    EXPECT_EQ(cell.attribute & 0x70, 0)
                        << where(row, column) << ": the picture's colour on the frame";
                }
            }
        }
    }
}

// A word in a picture (a name on the map, a caption) stands on one background, so
// no letter of it sits on a path or a wall.
TEST(ShippedArt, WordsStandOnOneBackground) {
    for (const std::string& topic : shipped_ansi_topics()) {
        const ScreenModel art = shipped_art(topic);
        for (int row = 1; row <= OD_SCREEN_ROWS; ++row) {
            int word_background = -1;
            for (int column = 1; column <= OD_SCREEN_COLUMNS; ++column) {
                const ScreenCell& cell = art.cell(row, column);
                const bool letter = std::isalnum(cell.ch) != 0 || cell.ch == '\'';
                if (!letter || cell.ch >= 0x80) {
                    word_background = -1;
                    continue;
                }
                const int background = cell.attribute & 0x70;
                if (word_background >= 0) {
                    EXPECT_EQ(background, word_background)
                        << topic << " " << where(row, column) << ": '" << cell.ch
                        << "' on another background than its word";
                }
                word_background = background;
            }
        }
    }
}

// --- Windows -----------------------------------------------------------------------

// What lay under a window before it opened.
enum class Under {
    stand_in,     // the stand-in colour over the whole screen
    stand_in_art, // a stand-in picture, rows 1 to 24
    cleared,      // a cleared screen
    anything,     // a screen of the program's own; only the frame is checked
};

// Text the design puts on the lower edge or outside the window.
struct Placed {
    int row;
    int column;
    const char* text;
};

struct Frame {
    int left, top, right, bottom;
    int border, title; // title -1 for a frame without one
};

// Each window of the program, opened with the most it holds; open returns the
// screen as it was while the window waited.
struct WindowScreen {
    const char* name;
    ScreenModel (*open)(ScreenFrames&);
    Frame frame;
    Under under;
    std::vector<Placed> placed;
};

constexpr const char* kUseOfHealth =
    "You are in perfect health, so using that now would be a waste.";
constexpr const char* kSaveIt = "Save it for when you are hurt.  Press any key to continue";

// How each window is opened with the most it holds.
ScreenModel incoming_announcement(ScreenFrames& t) {
    const ChatLines lines = t.longest_telegram();
    t.queue_action(lines.text[0], lines.text[1], lines.text[2], 0);
    paint_stand_in_screen();
    t.play({{"Incoming Inter-IGM Announcement", "", " "}}, [] { ProcessIGMAction(0); });
    return script[0].model;
}
ScreenModel low_hit_point_warning(ScreenFrames& t) {
    player.hit_points = 1;
    t.queue_action("A blow\n\r", "", "", -1);
    paint_stand_in_screen();
    t.play({{"Do you want to Quick Heal", "", "n"}, {"Incoming", "", " "}},
           [] { ProcessIGMAction(0); });
    return script[0].model;
}
ScreenModel killed_in_a_module(ScreenFrames& t) {
    t.write_info_file();
    player.dead = 5;
    t.store_player();
    t.play({{"You have been killed in the IGM", "", " "}}, UpdateZUL_IGMS);
    return script[0].model;
}
ScreenModel prompt_box(ScreenFrames& t) {
    paint_stand_in_screen();
    t.play({{"Make your choice", "", " "}}, [] { PromptBox(kUseOfHealth, kSaveIt, "ANY", 0); });
    return script[0].model;
}
ScreenModel prompt_box_low(ScreenFrames& t) {
    paint_stand_in_screen();
    t.play({{"Make your choice", "", " "}}, [] { PromptBox(kUseOfHealth, kSaveIt, "ANY", 1); });
    return script[0].model;
}
// The widest of the lines shown after a use.
ScreenModel prompt_box_item_texts(ScreenFrames& t) {
    static std::string text;
    text = t.widest_item_text(6, 7).second;
    paint_stand_in_screen();
    t.play({{"Make your choice", "", " "}}, [] {
        PromptBox(text.c_str(),
                  "There are `bright cyan`99`cyan` uses left.  Press any key to continue", "ANY",
                  0);
    });
    return script[0].model;
}
// The longest answer, then the telegram is given up.
ScreenModel prompt_string(ScreenFrames& t) {
    paint_stand_in_screen();
    t.play({{"Send a Telegram", "", std::string(21, 'x')},
            {std::string(21, 'x'), "", std::string(21, '\b') + "q\r"}},
           SendTelegram);
    return script[1].model;
}
// The item with the widest description line.
ScreenModel object_view(ScreenFrames& t) {
    static int16_t item;
    item = t.widest_item_text(0, kDescriptionLines - 1).first;
    t.play({{"You see before you...", "", " "}}, [] { ViewObject(item); });
    return script[0].model;
}
ScreenModel colour_help(ScreenFrames& t) {
    t.play({{"Color Help Screen", "", " "}}, ColorHelp);
    return script[0].model;
}
ScreenModel information_box(ScreenFrames& t) {
    from_menu(t, "I", "Thank you to all");
    return script[1].model;
}
ScreenModel death_window(ScreenFrames& t) {
    player.hit_points = 0;
    player.resurrections = 3;
    t.play({{"[ZUL_0006]", "", " "}, {"You have been killed", "", " "}}, Alive);
    return script[1].model;
}
// Two full lines typed; the third field waits.
ScreenModel chat_entry(ScreenFrames& t) {
    paint_stand_in_screen();
    t.play({{"Blank line to quit", "", std::string(53, 'a') + std::string(53, 'b')},
            {std::string(53, 'b'), "", "\r"}},
           [] {
               ChatLines lines;
               GetChatLines(lines.text[0], lines.text[1], lines.text[2], 0, kLongName,
                            "Telegram to Node 2. Blank line to quit.");
           });
    return script[1].model;
}
ScreenModel popup_menu(ScreenFrames& t) {
    t.visit_arena();
    return script[8].model;
}

const WindowScreen kWindowScreens[] = {
    {"IncomingAnnouncement",
     incoming_announcement,
     {2, 10, 79, 14, 0x02, 0x0A},
     Under::stand_in,
     {{14, 26, kPause}}},
    {"LowHitPointWarning", low_hit_point_warning, {9, 10, 71, 14, 0x02, 0x0A}, Under::stand_in, {}},
    {"KilledInAModule",
     killed_in_a_module,
     {9, 10, 71, 14, 0x02, 0x0A},
     Under::cleared,
     {{14, 25, kPause}}},
    {"PromptBox", prompt_box, {5, 10, 75, 13, 0x09, 0x0B}, Under::stand_in, {}},
    {"PromptBoxLow", prompt_box_low, {5, 20, 75, 23, 0x09, 0x0B}, Under::stand_in, {}},
    {"PromptBoxItemTexts", prompt_box_item_texts, {5, 10, 75, 13, 0x09, 0x0B}, Under::stand_in, {}},
    {"PromptString", prompt_string, {5, 20, 75, 23, 0x09, 0x0B}, Under::stand_in, {}},
    {"ObjectView",
     object_view,
     {5, 1, 75, 8, 0x09, 0x0B},
     Under::stand_in_art,
     {{9, 25, "< Press any key to Continue >"}}},
    {"ColourHelp", colour_help, {3, 2, 77, 19, 0x02, 0x0A}, Under::cleared, {}},
    {"InformationBox",
     information_box,
     {5, 1, 75, 13, 0x0A, -1},
     Under::cleared,
     {{15, 26, kPause}}},
    {"DeathWindow", death_window, {5, 10, 75, 13, 0x09, 0x0B}, Under::stand_in_art, {}},
    {"ChatEntry", chat_entry, {11, 19, 69, 23, 0x02, 0x0A}, Under::stand_in, {}},
    {"PopupMenu", popup_menu, {1, 1, 47, 18, 0x02, 0x0A}, Under::anything, {}},
};

void PrintTo(const WindowScreen& w, std::ostream* os) {
    *os << w.name;
}

// The text at row, column: the characters of its cells.
std::string text_at(const ScreenModel& shown, int row, int column, size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += static_cast<char>(shown.cell(row, column + static_cast<int>(i)).ch);
    }
    return text;
}

const Placed* placed_at(const WindowScreen& w, int row, int column) {
    for (const Placed& p : w.placed) {
        if (row == p.row && column >= p.column &&
            column < p.column + static_cast<int>(std::strlen(p.text))) {
            return &p;
        }
    }
    return nullptr;
}

// The frame is whole (corners, edges, the title only on the top edge), the placed
// texts stand where they belong, and nothing outside the frame changed.
::testing::AssertionResult window_whole(const ScreenModel& shown, const WindowScreen& w) {
    const Frame& f = w.frame;
    const unsigned char* box = od_control.box_chars;
    std::string faults;
    const auto expect_border = [&](int row, int column, unsigned char ch) {
        const ScreenCell& cell = shown.cell(row, column);
        if (cell.ch != ch || cell.attribute != f.border) {
            faults += "\n  " + where(row, column) + " holds '" + static_cast<char>(cell.ch) +
                      "' instead of its border";
        }
    };
    expect_border(f.top, f.left, box[0]);
    expect_border(f.top, f.right, box[2]);
    expect_border(f.bottom, f.left, box[4]);
    expect_border(f.bottom, f.right, box[5]);
    for (int column = f.left + 1; column < f.right; ++column) {
        if (shown.cell(f.top, column).attribute != f.title) {
            expect_border(f.top, column, box[1]);
        }
        if (placed_at(w, f.bottom, column) == nullptr) {
            expect_border(f.bottom, column, box[6]);
        }
    }
    for (int row = f.top + 1; row < f.bottom; ++row) {
        expect_border(row, f.left, box[3]);
        expect_border(row, f.right, box[7]);
    }
    for (const Placed& p : w.placed) {
        const std::string found = text_at(shown, p.row, p.column, std::strlen(p.text));
        if (found != p.text) {
            faults += "\n  " + where(p.row, p.column) + " shows \"" + found + "\", not \"" +
                      p.text + "\"";
        }
    }
    bool outside_kept = true;
    for (int row = 1; row <= OD_SCREEN_ROWS && outside_kept && w.under != Under::anything; ++row) {
        for (int column = 1; column <= OD_SCREEN_COLUMNS && outside_kept; ++column) {
            const bool inside =
                row >= f.top && row <= f.bottom && column >= f.left && column <= f.right;
            if (inside || placed_at(w, row, column) != nullptr) {
                continue;
            }
            const ScreenCell& cell = shown.cell(row, column);
            const bool stand_in =
                w.under == Under::stand_in || (w.under == Under::stand_in_art && row <= kArtRows);
            outside_kept = stand_in ? cell.attribute == kStandIn : !visible(cell);
            if (!outside_kept) {
                faults += "\n  " + where(row, column) + ", outside the window, holds '" +
                          static_cast<char>(cell.ch) + "'";
            }
        }
    }
    if (faults.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << w.name << ":" << faults << "\n" << shown.text();
}

class WindowScreens : public ScreenFrames, public ::testing::WithParamInterface<WindowScreen> {};

TEST_P(WindowScreens, TextStaysInsideTheBorder) {
    const WindowScreen& w = GetParam();
    const ScreenModel shown = w.open(*this);
    if (!HasFailure()) {
        EXPECT_TRUE(window_whole(shown, w));
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowScreens, ::testing::ValuesIn(kWindowScreens),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace

// The sysop's configuration run: the menu read back from the screen in both forms,
// each item edited by keys, the saved KELVORA.CFG read back by the toolkit and the
// program's handler, and the module's entry added to and taken out of LORD's
// 3RDPARTY.DAT without touching the other modules' lines.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door/config_reader.h"
#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/config/config_items.h"
#include "igm_sdk/config/editor.h"
#include "igm_sdk/config/install.h"
#include "igm_sdk/config/replace_file.h"
#include "kelvora/kelvora.h"
#include "unit/door/input_fixture.h"
#include "unit/platform/not_a_file.h"
#include "unit/platform/temp_dir.h"

using namespace kelvora;

namespace {

// In the order the toolkit keeps them: top left, top, top right, left side, bottom left, bottom
// right, bottom, right side. The menu test spells the same codes in hex, so 218 is its \xDA and
// 186 its \xBA.
constexpr unsigned char kSessionBoxCharacters[8] = {218, 196, 183, 179, 212, 188, 205, 186};

// A file that cannot be opened gives an empty string, the same as an empty file; tests that need
// the difference ask exists() as well. Line ends and NUL bytes come through as they are.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so the file is closed at the end of this statement and the next one
// can read it. Old content is cut off, and a failed write is not reported here.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// access() follows links, so a link whose target is gone counts as missing.
bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// The iterator leaves out "." and ".." and gives no fixed order, so callers compare against a
// single name or only count. A temporary file left behind by a save would show up here.
std::vector<std::string> directory_entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The eleven lines a new configuration is saved with, host_dir as LORD's.
std::vector<std::string> default_lines(const std::string& host_dir) {
    // Tests swap single lines by their index from 0: 5 is the logging keyword, commented out while
    // logging is on, and 6 is the marker that becomes ;TRUE when a run that installed is saved.
    return {"SysopName No Name",
            "SystemName No Board",
            "BBSDir " + host_dir,
            "Nodes 2",
            "Total_NPCs 10",
            ";DisableLogging",
            ";FALSE",
            "ShowUninstalled TRUE",
            "MBBS FALSE",
            "PollTime 50",
            "Multitasker NONE"};
}

// The last line gets its line end too, as in the saved file.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// LORD's directory holds the module's own directory, as the host expects:
// <lord>/kelvora/ is doorpath and <lord>/ the host directory by default.
class ConfigEditorTest : public InputTest {
  protected:
    // The paths are globals of the program, so they are set for each test before the toolkit
    // starts. lord_dir_ has to end in a slash, since names are simply appended to it.
    void SetUp() override {
        lord_dir_ = temp_.path();
        door_dir_ = lord_dir_ + "kelvora/";
        std::filesystem::create_directory(door_dir_);
        std::snprintf(doorpath, sizeof doorpath, "%s", door_dir_.c_str());
        std::snprintf(configfile, sizeof configfile, "%sKELVORA.CFG", door_dir_.c_str());
        std::snprintf(description, sizeof description, "%s", "`#T`5he `#R`5ealm `5of `#K`5elvora");
        start_toolkit();
    }

    // A fresh toolkit for each run, as each run of the program has.
    void start_toolkit() {
        // The call names the base class on purpose: a plain SetUp() would reach the override
        // above, which calls start_toolkit() again without end.
        InputTest::SetUp();
        std::snprintf(od_control.program_name, sizeof od_control.program_name, "%s", kProgramName);
        // Set after the base's SetUp(), so that nothing it does to od_control can undo the name,
        // the box characters or the ANSI choice.
        std::memcpy(od_control.box_chars, kSessionBoxCharacters, sizeof kSessionBoxCharacters);
        od_control.user_ansi = ansi_;
    }

    // Types keys into the menu; the errorlevel it ended with, or -1 when it
    // returned. The screen it left is in screen().
    int run(const std::string& keys) {
        // Only the toolkit starts anew. The files in temp_ stay, so a second run in the same test
        // reads what the first one saved.
        start_toolkit();
        od_init();
        // The keys are followed by a lost line, so a menu that waits for more input than the test
        // typed ends with OD_ERRORLEVEL_CARRIER instead of waiting on.
        type_then_hang_up(keys);
        const int level = exit_level([] { config_menu(); });
        // A run that exits has its last screen in g_screen_at_exit; one that returns (-1) leaves
        // it in the live model. Copying either one lets the checks use screen() in both cases.
        screen_ = level < 0 ? od_screen_model() : g_screen_at_exit;
        return level;
    }

    const ScreenModel& screen() const { return screen_; }
    // The two lines of a message in the input box, from column 7.
    void expect_messages(const std::string& first, const std::string& second) const {
        // Column 7 is index 6. Only as many characters as the expected text has are compared,
        // which leaves out the padding and the right border, but also lets any longer message pass
        // if it begins the same.
        EXPECT_EQ(screen_.row_text(14).substr(6, first.size()), first);
        EXPECT_EQ(screen_.row_text(15).substr(6, second.size()), second);
    }
    std::string config() const { return read_file(configfile); }
    std::string module_list() const { return read_file(lord_dir_ + "3RDPARTY.DAT"); }
    // The entry's first line as this test binary installs itself.
    std::string command_line(const char* suffix = "") const {
        // The name comes from the running program, here the test binary, so a fixed "kelvora"
        // would not match what the menu writes.
        return door_dir_ + program_file_name() + " * " + lord_dir_ + suffix;
    }
    // Lines end in \n, which is right for a new list or one with such line ends; a test with a DOS
    // list has to build its own text.
    std::string entry(const char* suffix = "") const {
        return command_line(suffix) + "\n" + description + "\n";
    }

    TempDir temp_;
    std::string lord_dir_;
    std::string door_dir_;
    ScreenModel screen_;
    // Read by start_toolkit(), so a change counts from the next run() on.
    bool ansi_ = true;
};

// Q opens the save question and N answers it, so the last screen is the menu with the question box
// drawn over rows 12 to 16. The box starts in column 5, which leaves only "  [I", "  [U" and "
// [Q" of the three lines beneath it.
TEST_F(ConfigEditorTest, MenuWithTheDefaults) {
    ASSERT_EQ(run("QN"), 0);
    const std::string rule(79, '\xC4');
    const std::string box_top = "\xDA" + std::string(69, '\xC4') + "\xB7";
    const std::string box_side = "\xB3" + std::string(69, ' ') + "\xBA";
    const std::string box_bottom = "\xD4" + std::string(69, '\xCD') + "\xBC";
    // Trailing blanks are not part of a row's text. In the question line the blank after \xB3 also
    // ends the escape: a hex digit in its place would be taken into the number.
    const std::vector<std::string> expected = {
        "                    Kelvora's Arena of Warriors v2.00 Configuration",
        rule,
        "  [1] SysOp Name: No Name       [2] BBS Name: No Board",
        "  [3] Lord Directory: " + lord_dir_,
        "  [4] Use Logging: Y",
        "  [5] Total Number of Nodes: 2",
        "  [6] Number of Alive NPCs: 10",
        "  [7] Show Uninstalled Inter-IGMs: Y",
        "  [8] Is this a Major BBS System: N",
        "  [9] Keyboard Polling Rate (in ms): 50",
        "  [0] Multitasker O)S/2, D)esqView, W)indows or N)one: N",
        "    " + box_top,
        "  [I" + box_side,
        "  [U\xB3 Save any changes (Choose Y if you Installed or Uninstalled)? (Y/N)  \xBA",
        "  [Q" + box_side,
        "    " + box_bottom,
    };
    // Screen rows count from 1 and the vector from 0.
    for (size_t row = 0; row < expected.size(); ++row) {
        EXPECT_EQ(screen().row_text(static_cast<int>(row) + 1), expected[row]) << row + 1;
    }
    // Colours as the texts give them: the title, the rule, a key and a value.
    EXPECT_EQ(screen().cell(1, 21).attribute, 0x0C);
    // The low four bits are the foreground colour, and 8 in them makes it bright: 0x04 is the red
    // rule and 0x0C the bright red title. In row 3, column 3 is the bracket in green (0x02),
    // column 4 the key in bright green (0x0A), and column 19, after the 18 characters of "  [1]
    // SysOp Name: ", the value in yellow (0x0E).
    EXPECT_EQ(screen().cell(2, 1).attribute, 0x04);
    EXPECT_EQ(screen().cell(3, 4).attribute, 0x0A);
    EXPECT_EQ(screen().cell(3, 3).attribute, 0x02);
    EXPECT_EQ(screen().cell(3, 19).attribute, 0x0E);
    EXPECT_FALSE(exists(configfile)) << "N saves nothing";
}

// Without a box nothing is covered: the menu keeps its [Q] line in row 15, and the question
// follows in row 16 from column 1.
TEST_F(ConfigEditorTest, PlainConsoleGetsTheDashedRuleAndNoBox) {
    ansi_ = false;
    ASSERT_EQ(run("QN"), 0);
    EXPECT_EQ(screen().row_text(2), std::string(79, '-'));
    EXPECT_EQ(screen().row_text(15), "  [Q] Quit Configuration");
    EXPECT_EQ(screen().row_text(16),
              "Save any changes (Choose Y if you Installed or Uninstalled)? (Y/N)");
}

// The Config run itself on a console without ANSI: local mode, the plain menu.
TEST_F(ConfigEditorTest, ConfigStartsTheToolkitOnThePlainLocalConsole) {
    const char* term = std::getenv("TERM");
    // The value is copied because setenv() may change or free the text that getenv() pointed to.
    // Afterwards the pointer only tells whether TERM was set at all, which an empty copy could
    // not.
    const std::string saved_term = term != nullptr ? term : "";
    setenv("TERM", "dumb", 1);
    od_control.user_ansi = true; // Config decides for itself
    type_then_hang_up("QN");
    // Config() is called directly, without run() and its od_init(), because starting the toolkit
    // is part of what is tested.
    const int level = exit_level([] { Config(); });
    // TERM is put back before the first expectation, and nothing in between can leave the test
    // early, so later tests find the environment as it was.
    if (term != nullptr) {
        setenv("TERM", saved_term.c_str(), 1);
    } else {
        unsetenv("TERM");
    }
    EXPECT_EQ(level, 0);
    EXPECT_TRUE(od_control.local_mode);
    EXPECT_FALSE(od_control.user_ansi);
    EXPECT_EQ(g_screen_at_exit.row_text(2), std::string(79, '-'));
}

// One edit and its two visible results. The keys stop before the save, because the loop adds "qy"
// itself.
struct EditCase {
    const char* keys;
    int line;          // of the saved file, from 0
    const char* saved; // that line
    int row;           // of the menu
    const char* shown; // that row after the edit
};

TEST_F(ConfigEditorTest, EachItemIsEditedAndSaved) {
    // Text and numbers end with Enter; 4, 7, 8 and 0 act at once. Enter alone keeps the old value.
    // Number items drop other characters and stop at four digits: "x1y2" gives 12 and "123456"
    // gives 1234. A directory gets its final slash if it has none. Item 0 steps from N through O,
    // D and W and back to N. In "90\r" the 0 is the new value, not a key of the menu.
    const EditCase cases[] = {
        {"1Bob Smith\r", 0, "SysopName Bob Smith", 3,
         "  [1] SysOp Name: Bob Smith       [2] BBS Name: No Board"},
        {"1\r", 0, "SysopName No Name", 3,
         "  [1] SysOp Name: No Name       [2] BBS Name: No Board"},
        {"2Dragon's Lair\r", 1, "SystemName Dragon's Lair", 3,
         "  [1] SysOp Name: No Name       [2] BBS Name: Dragon's Lair"},
        {"3/srv/lord\r", 2, "BBSDir /srv/lord/", 4, "  [3] Lord Directory: /srv/lord/"},
        {"3/srv/lord/\r", 2, "BBSDir /srv/lord/", 4, "  [3] Lord Directory: /srv/lord/"},
        {"4", 5, "DisableLogging", 5, "  [4] Use Logging: N"},
        {"44", 5, ";DisableLogging", 5, "  [4] Use Logging: Y"},
        {"5x1y2\r", 3, "Nodes 12", 6, "  [5] Total Number of Nodes: 12"},
        {"5123456\r", 3, "Nodes 1234", 6, "  [5] Total Number of Nodes: 1234"},
        {"625\r", 4, "Total_NPCs 25", 7, "  [6] Number of Alive NPCs: 25"},
        {"7", 7, "ShowUninstalled FALSE", 8, "  [7] Show Uninstalled Inter-IGMs: N"},
        {"77", 7, "ShowUninstalled TRUE", 8, "  [7] Show Uninstalled Inter-IGMs: Y"},
        {"8", 8, "MBBS TRUE", 9, "  [8] Is this a Major BBS System: Y"},
        {"9100\r", 9, "PollTime 100", 10, "  [9] Keyboard Polling Rate (in ms): 100"},
        {"90\r", 9, "PollTime 0", 10, "  [9] Keyboard Polling Rate (in ms): 0"},
        {"0", 10, "Multitasker OS2", 11,
         "  [0] Multitasker O)S/2, D)esqView, W)indows or N)one: O"},
        {"00", 10, "Multitasker DV", 11,
         "  [0] Multitasker O)S/2, D)esqView, W)indows or N)one: D"},
        {"000", 10, "Multitasker WIN", 11,
         "  [0] Multitasker O)S/2, D)esqView, W)indows or N)one: W"},
        {"0000", 10, "Multitasker NONE", 11,
         "  [0] Multitasker O)S/2, D)esqView, W)indows or N)one: N"},
    };
    for (const EditCase& c : cases) {
        // Each case starts from the defaults. With the file of the case before, "77" would begin
        // at the saved FALSE and end at FALSE, not TRUE.
        std::remove(configfile);
        // The small letters show that the menu takes its keys in either case.
        ASSERT_EQ(run(std::string(c.keys) + "qy"), 0) << c.keys;
        std::vector<std::string> lines = default_lines(lord_dir_);
        // Exactly one line may differ from the defaults, so an edit that also touched another item
        // fails here.
        lines[static_cast<size_t>(c.line)] = c.saved;
        EXPECT_EQ(config(), joined(lines)) << c.keys;
        EXPECT_EQ(screen().row_text(c.row), c.shown) << c.keys;
    }
}

TEST_F(ConfigEditorTest, LordDirectoryMayBeAsLongAsTheHostAllows) {
    // The path has 5 + 250 + 1 + 250 + 1 + 250 + 5 = 762 characters, 763 with the slash added on
    // saving. It is split because file systems commonly allow no more than 255 bytes in one name.
    // The test never creates it: the menu saves a directory without asking that it exist.
    const std::string deep = "/srv/" + std::string(250, 'l') + "/" + std::string(250, 'o') + "/" +
                             std::string(250, 'r') + "/lord";
    ASSERT_EQ(run("3" + deep + "\rQY"), 0);
    std::vector<std::string> lines = default_lines(lord_dir_);
    lines[2] = "BBSDir " + deep + "/";
    EXPECT_EQ(config(), joined(lines));
    // The file is read by both readers, the toolkit's and the editor's, since a shorter buffer in
    // either one would cut the path.
    ASSERT_TRUE(door_read_config(configfile));
    EXPECT_EQ(od_control.info_path, deep + "/");
    EXPECT_EQ(read_config_items(configfile).host_dir, deep + "/");
}

// Every item away from its default, saved, then read by the toolkit's reader with
// the program's handler as a session would, and by the editor on its next run.
TEST_F(ConfigEditorTest, SavedFileReadsBackThroughTheToolkitAndTheEditor) {
    // Item by item: name, board, directory, 4 turns logging off, 5 takes "3", 6 takes "12", 7 and
    // 8 flip their settings, 9 takes "200", and 0 pressed twice goes from N over O to D.
    ASSERT_EQ(run("1Sam Sysop\r2Kelvora Keep\r3/srv/lord\r4"
                  "53\r612\r7"
                  "8"
                  "9200\r00"
                  "QY"),
              0);
    const std::string expected = "SysopName Sam Sysop\n"
                                 "SystemName Kelvora Keep\n"
                                 "BBSDir /srv/lord/\n"
                                 "Nodes 3\n"
                                 "Total_NPCs 12\n"
                                 "DisableLogging\n"
                                 ";FALSE\n"
                                 "ShowUninstalled FALSE\n"
                                 "MBBS TRUE\n"
                                 "PollTime 200\n"
                                 "Multitasker DV\n";
    ASSERT_EQ(config(), expected);

    // These start at values other than the file's, so each expectation below holds only if the
    // read really set the variable.
    nodes = 0;
    total_npcs = 10;
    showuninstalled = 1;
    polltime = 50;
    time_op = 0;
    // Has to be in place before the read, as the program's own settings reach their variables
    // through this handler.
    od_control.config_function = MyConfig;
    ASSERT_TRUE(door_read_config(configfile));
    EXPECT_STREQ(od_control.sysop_name, "Sam Sysop");
    EXPECT_STREQ(od_control.system_name, "Kelvora Keep");
    EXPECT_STREQ(od_control.info_path, "/srv/lord/");
    EXPECT_TRUE(od_control.logging_disabled);
    EXPECT_EQ(nodes, 3);
    EXPECT_EQ(total_npcs, 12);
    EXPECT_EQ(showuninstalled, 0);
    EXPECT_EQ(polltime, 200);
    EXPECT_EQ(time_op, 5);

    // Built by hand from the typed values, each item in the editor's own form: numbers as text,
    // switches and the multitasker as one letter.
    ConfigItems items;
    items.sysop_name = "Sam Sysop";
    items.board_name = "Kelvora Keep";
    items.host_dir = "/srv/lord/";
    items.nodes = "3";
    items.npcs = "12";
    items.logging = 'N';
    items.show_uninstalled = 'N';
    items.major_bbs = 'Y';
    items.poll_time = "200";
    items.multitasker = 'D';
    EXPECT_EQ(read_config_items(configfile), items);
    // Saved again unchanged, the file is the same.
    ASSERT_EQ(run("QY"), 0);
    EXPECT_EQ(config(), expected);
}

// A file the sysop wrote: comments, another order, keywords in any case, and
// settings the editor does not own, which stay in the file.
TEST_F(ConfigEditorTest, HandWrittenFileIsReadByKeyword) {
    // Each line tries one rule: a comment after a value is cut off, blanks around a value go while
    // the one inside "Sam Sysop" stays, and keywords match in any case. ";true" is taken as the
    // installation marker, while the first line is an ordinary comment.
    write_file(configfile, "; Kelvora for the Keep\r\n"
                           "nodes 4 ; four lines\r\n"
                           "DOORDIR /srv/kelvora\r\n"
                           "sysopname   Sam Sysop  \r\n"
                           "\r\n"
                           "MULTITASKER win\r\n"
                           "mbbs true\r\n"
                           ";true\r\n"
                           "CharSet UTF8\r\n"
                           "BBSDir /srv/lord\r\n"
                           "DisableLogging\r\n");
    const ConfigItems items = read_config_items(configfile);
    EXPECT_EQ(items.sysop_name, "Sam Sysop");
    EXPECT_EQ(items.nodes, "4");
    EXPECT_EQ(items.host_dir, "/srv/lord/");
    EXPECT_EQ(items.multitasker, 'W');
    EXPECT_EQ(items.major_bbs, 'Y');
    EXPECT_EQ(items.logging, 'N');
    EXPECT_EQ(items.marker, ";true");
    // A keyword the file does not have gets its default.
    EXPECT_EQ(items.board_name, "No Board");
    // The editor's eleven lines come first in their fixed order, then the lines it does not own in
    // the order they were found. The blank line and the note after "nodes 4" are gone, and \r\n
    // has become \n.
    EXPECT_EQ(config_text(items), "SysopName Sam Sysop\n"
                                  "SystemName No Board\n"
                                  "BBSDir /srv/lord/\n"
                                  "Nodes 4\n"
                                  "Total_NPCs 10\n"
                                  "DisableLogging\n"
                                  ";true\n"
                                  "ShowUninstalled TRUE\n"
                                  "MBBS TRUE\n"
                                  "PollTime 50\n"
                                  "Multitasker WIN\n"
                                  "; Kelvora for the Keep\n"
                                  "DOORDIR /srv/kelvora\n"
                                  "CharSet UTF8\n");
}

// The last directory of doorpath is taken off. The root has none above it and stays "/"; a
// relative path of one name, or an empty one, gives the current directory as "./".
TEST(ConfigDefaults, HostDirectoryIsTheOneAboveTheProgram) {
    const struct {
        const char* door;
        const char* host;
    } cases[] = {
        {"/srv/lord/kelvora/", "/srv/lord/"},
        {"/kelvora/", "/"},
        {"/", "/"},
        {"kelvora/", "./"},
        {"", "./"},
    };
    for (const auto& c : cases) {
        // The global keeps its last value after this test. That is harmless here because the other
        // tests that depend on doorpath set it themselves.
        std::snprintf(doorpath, sizeof doorpath, "%s", c.door);
        EXPECT_EQ(default_host_dir(), c.host) << c.door;
        EXPECT_EQ(default_config_items().host_dir, c.host) << c.door;
    }
}

TEST(ConfigDefaults, CommandLineOfTheEntry) {
    std::snprintf(doorpath, sizeof doorpath, "%s", "/srv/lord/kelvora/");
    ConfigItems items;
    items.host_dir = "/srv/lord/";
    // The line is doorpath with the program's name, a star, and the host directory; " MBBS"
    // follows as a fourth word only when the Major BBS setting is Y.
    EXPECT_EQ(module_command_line(items, "kelvora"), "/srv/lord/kelvora/kelvora * /srv/lord/");
    items.major_bbs = 'Y';
    EXPECT_EQ(module_command_line(items, "kelvora"), "/srv/lord/kelvora/kelvora * /srv/lord/ MBBS");
    // The host starts the file that runs, whatever the module calls itself.
    EXPECT_EQ(program_file_name(), "kelvora_kit_tests");
}

TEST_F(ConfigEditorTest, SaveThatCannotBeWrittenKeepsNothingHalfWritten) {
    std::filesystem::create_directory(configfile); // in the file's way
    // A save that fails still ends the run with errorlevel 0; only the message on the screen tells
    // the sysop.
    ASSERT_EQ(run("1Sam\rQY"), 0);
    EXPECT_NE(g_screen_at_exit.text().find("Unable to open " + std::string(configfile) + "."),
              std::string::npos);
    // The one entry is the directory made above, so the failed save left no temporary file beside
    // it.
    EXPECT_EQ(directory_entries(door_dir_), std::vector<std::string>{"KELVORA.CFG"});
}

// A FIFO blocks a reader, a link to a device would have the device replaced by the
// save (the editor may run as root): what is no file is read as no file, and kept.
TEST_F(ConfigEditorTest, ConfigurationThatIsNoFileIsNeitherReadNorReplaced) {
    // Kept for the whole test, since opening a FIFO that has no writer would block.
    HangGuard guard;
    for (const NotAFileCase& thing : kNotAFiles) {
        if (is_link(thing.kind) && !links_are_foreign()) {
            continue; // the tester's own link is the sysop's, and followed
        }
        // The loop removes nothing itself, so this helper has to clear away the previous case's
        // thing before it makes the next.
        ASSERT_TRUE(make_not_a_file(configfile, thing.kind, lord_dir_ + "outside/"));
        ASSERT_EQ(run("1Sam\rQY"), 0) << thing.name;
        // The first 24 characters reach three blanks past "Sam", which shows that the name is the
        // whole value. The menu therefore works as usual on the defaults, and only the save fails.
        EXPECT_EQ(screen().row_text(3).substr(0, 24), "  [1] SysOp Name: Sam   ") << thing.name;
        EXPECT_NE(g_screen_at_exit.text().find("Unable to open " + std::string(configfile) + "."),
                  std::string::npos)
            << thing.name;
        EXPECT_TRUE(still_not_a_file(configfile, thing.kind)) << thing.name;
        EXPECT_EQ(directory_entries(door_dir_), std::vector<std::string>{"KELVORA.CFG"})
            << thing.name;
    }
    // stat() follows links, so this asks about the device itself: it must still be a character
    // device after the cases that link to one.
    struct stat device = {};
    EXPECT_TRUE(stat("/dev/zero", &device) == 0 && S_ISCHR(device.st_mode));
}

// --- the module list ---------------------------------------------------------

// Keys that stop at a message leave it on the screen: the key it waits for is
// never typed, and the lost line ends the run there.
TEST_F(ConfigEditorTest, InstallAddsTheEntryOnceAndMarksTheFile) {
    write_file(lord_dir_ + "3RDPARTY.DAT", "other.exe * c:\\lord\\\r\nOther IGM\r\n");
    ASSERT_EQ(run("I"), OD_ERRORLEVEL_CARRIER);
    EXPECT_EQ(module_list(), "other.exe * c:\\lord\\\r\nOther IGM\r\n" + command_line() + "\r\n" +
                                 description + "\r\n");
    expect_messages("Kelvora's Arena of Warriors v2.00 has been installed!", "Hit a key");

    const std::string once = module_list();
    ASSERT_EQ(run("I"), OD_ERRORLEVEL_CARRIER);
    EXPECT_EQ(module_list(), once);
    expect_messages("Kelvora's Arena of Warriors v2.00 is already installed!", "Hit a key");

    // The blank answers "Hit a key", after which Q and Y save. The marker becomes ;TRUE although
    // the entry was already there and this run added nothing.
    ASSERT_EQ(run("I QY"), 0);
    EXPECT_EQ(module_list(), once);
    // The line end in front makes the search match a whole line, not the end of another one.
    EXPECT_NE(config().find("\n;TRUE\n"), std::string::npos);
}

TEST_F(ConfigEditorTest, InstallCreatesAMissingListAndAnswerNoKeepsTheConfiguration) {
    write_file(configfile, joined(default_lines(lord_dir_)));
    // The list gets its entry, but N leaves the configuration as it was, including its ;FALSE
    // marker.
    ASSERT_EQ(run("I QN"), 0);
    EXPECT_EQ(module_list(), entry());
    EXPECT_EQ(config(), joined(default_lines(lord_dir_)));
}

// The Major BBS setting changes the entry's form; the entry stays one entry.
TEST_F(ConfigEditorTest, MajorBbsSettingChangedBetweenInstallations) {
    write_file(lord_dir_ + "3RDPARTY.DAT", "a * b\nA\n");
    ASSERT_EQ(run("I 8I QY"), 0);
    EXPECT_EQ(module_list(), "a * b\nA\n" + entry(" MBBS")) << "replaced, not added";
    ASSERT_EQ(run("8I"), OD_ERRORLEVEL_CARRIER); // N, from the saved Y; not saved
    EXPECT_EQ(module_list(), "a * b\nA\n" + entry());
    expect_messages("Kelvora's Arena of Warriors v2.00 has been installed!", "Hit a key");
    // The list now holds the plain form while the saved setting asks for the MBBS form; removal
    // has to find either one.
    ASSERT_EQ(run("U QY"), 0); // Y as saved
    EXPECT_EQ(module_list(), "a * b\nA\n") << "removed in the other form";
    EXPECT_NE(config().find("\n;FALSE\n"), std::string::npos);
}

TEST_F(ConfigEditorTest, ModuleListThatCannotBeOpened) {
    // Uninstalling needs a list that exists, whereas installing creates a missing one, so the
    // install below fails only because its directory is missing too.
    ASSERT_EQ(run("U"), OD_ERRORLEVEL_CARRIER); // no list yet
    expect_messages("Unable to open " + lord_dir_ + "3RDPARTY.DAT.",
                    "Didn't uninstall Kelvora's Arena of Warriors v2.00, Press any key");
    ASSERT_EQ(run("3" + lord_dir_ + "none\rI"), OD_ERRORLEVEL_CARRIER); // no such directory
    expect_messages("Unable to open " + lord_dir_ + "none/3RDPARTY.DAT.",
                    "Didn't install Kelvora's Arena of Warriors v2.00, Hit any key");
    EXPECT_FALSE(exists(lord_dir_ + "none"));
    // Without graphics the second line is simply the next one.
    ansi_ = false;
    ASSERT_EQ(run("U"), OD_ERRORLEVEL_CARRIER);
    EXPECT_EQ(screen().row_text(16), "Unable to open " + lord_dir_ + "3RDPARTY.DAT.");
    EXPECT_EQ(screen().row_text(18),
              "Didn't uninstall Kelvora's Arena of Warriors v2.00, Press any key");
}

TEST_F(ConfigEditorTest, UninstallOfAnEmptyListEndsTheRun) {
    write_file(lord_dir_ + "3RDPARTY.DAT", "");
    // An empty list can be opened but has nothing to remove. The menu then returns instead of
    // exiting, so run() gives -1 and the configuration is not saved.
    EXPECT_EQ(run("U"), -1) << "returns without the save question";
    EXPECT_EQ(screen().text().find("Save any changes"), std::string::npos);
}

TEST_F(ConfigEditorTest, ListFoundWhateverTheCaseOfItsName) {
    write_file(lord_dir_ + "3rdparty.dat", "a * b\nA\n");
    ASSERT_EQ(run("I QN"), 0);
    // The entry goes into the file found under the other spelling, and no second list appears
    // beside it.
    EXPECT_EQ(read_file(lord_dir_ + "3rdparty.dat"), "a * b\nA\n" + entry());
    EXPECT_FALSE(exists(lord_dir_ + "3RDPARTY.DAT"));
}

// Calls the list functions directly, without toolkit or menu, so exact bytes and return values can
// be checked.
class ModuleListTest : public ::testing::Test {
  protected:
    std::string path() const { return dir_ / "3RDPARTY.DAT"; }
    TempDir dir_;
};

// The plain form of the entry; the cases add " MBBS" for the other one. The functions compare it
// as text, so the path need not exist.
constexpr const char* kOurs = "/srv/lord/kelvora/kelvora * /srv/lord/";

// The contents are std::string because some cases hold NUL bytes, where a C string would end
// early.
struct ListCase {
    const char* what;
    std::string before;
    std::string after;
    ModuleListChange change;
};

TEST_F(ModuleListTest, RemovalTakesOnlyOurLines) {
    const std::string ours = kOurs;
    // An entry is its command line and the title line after it, unless that next line is an entry
    // of ours too: "twice in a row" loses both commands and only one title. Case and trailing
    // blanks do not count, and a fourth word is accepted only if it is MBBS. The lengths 10 and 11
    // count the bytes around the embedded NUL. substr(0, 9) is "/srv/lord", so a NUL there leaves
    // a different command.
    const ListCase cases[] = {
        {"alone", ours + "\nTitle\n", "", ModuleListChange::changed},
        {"between others", "a * x\nA\n" + ours + "\nTitle\nb * x\nB\n", "a * x\nA\nb * x\nB\n",
         ModuleListChange::changed},
        {"DOS line ends", "a * x\r\nA\r\n" + ours + "\r\nTitle\r\nb * x\r\nB\r\n",
         "a * x\r\nA\r\nb * x\r\nB\r\n", ModuleListChange::changed},
        {"written by hand in lower case", "a * x\nA\n/srv/LORD/Kelvora/KELVORA * /SRV/lord/  \nT\n",
         "a * x\nA\n", ModuleListChange::changed},
        {"last line, no title", "a * x\nA\n" + ours, "a * x\nA\n", ModuleListChange::changed},
        {"last line with its line end", "a * x\nA\n" + ours + "\n", "a * x\nA\n",
         ModuleListChange::changed},
        {"listed twice", ours + "\nT\na * x\nA\n" + ours + "\nT\n", "a * x\nA\n",
         ModuleListChange::changed},
        {"twice in a row, first without title", ours + "\n" + ours + "\nT\na * x\nA\n",
         "a * x\nA\n", ModuleListChange::changed},
        {"other bytes kept as they are", std::string("a\0b * x\nA\n", 10) + ours + "\nT\nz",
         std::string("a\0b * x\nA\nz", 11), ModuleListChange::changed},
        {"Major BBS form", "a * x\nA\n" + ours + " MBBS\r\nT\r\n", "a * x\nA\n",
         ModuleListChange::changed},
        {"both forms", ours + "\nT\n" + ours + "\tmbbs\nT\nb * x\nB\n", "b * x\nB\n",
         ModuleListChange::changed},
        // The host's C reader stops at the NUL and starts the module.
        {"NUL and junk after the command", std::string("a * x\nA\n") + ours + '\0' + "junk\nT\n",
         "a * x\nA\n", ModuleListChange::changed},
        {"NUL and junk after the Major BBS form", ours + " MBBS" + '\0' + "\x01\xFF\nT\n", "",
         ModuleListChange::changed},
        {"a longer command line is another", ours + "x\nT\n", ours + "x\nT\n",
         ModuleListChange::unchanged},
        {"another fourth word is another", ours + " MBBSX\nT\n" + ours + " XMBBS\nT\n",
         ours + " MBBSX\nT\n" + ours + " XMBBS\nT\n", ModuleListChange::unchanged},
        {"NUL inside the command is another", ours.substr(0, 9) + '\0' + ours.substr(9) + "\nT\n",
         ours.substr(0, 9) + '\0' + ours.substr(9) + "\nT\n", ModuleListChange::unchanged},
        {"empty", "", "", ModuleListChange::empty},
    };
    for (const ListCase& c : cases) {
        write_file(path(), c.before);
        // The plain form is passed each time, yet entries in the MBBS form have to go as well.
        EXPECT_EQ(remove_module_entry(path(), kOurs), c.change) << c.what;
        EXPECT_EQ(read_file(path()), c.after) << c.what;
    }
}

TEST_F(ModuleListTest, AddingLeavesOneEntryInTheListsOwnLineEnds) {
    const std::string ours = kOurs;
    // An entry already in the wanted form keeps its bytes and its old title; one in the other form
    // is rewritten where it stands, with the new title. The list's own line ends are used, and a
    // last line without one gets it first, so that "A" and the command do not run together. Of two
    // entries, one remains.
    const ListCase cases[] = {
        {"empty", "", ours + "\nT\n", ModuleListChange::changed},
        {"after others", "a * x\nA\n", "a * x\nA\n" + ours + "\nT\n", ModuleListChange::changed},
        {"DOS line ends", "a * x\r\nA\r\n", "a * x\r\nA\r\n" + ours + "\r\nT\r\n",
         ModuleListChange::changed},
        {"last line without its line end", "a * x\nA", "a * x\nA\n" + ours + "\nT\n",
         ModuleListChange::changed},
        {"already there in another case", "a * x\nA\n/SRV/lord/kelvora/kelvora * /srv/lord/\r\nT\n",
         "a * x\nA\n/SRV/lord/kelvora/kelvora * /srv/lord/\r\nT\n", ModuleListChange::unchanged},
        // What the host reads as the entry is the entry: left byte for byte.
        {"already there before a NUL and junk", "a * x\nA\n" + ours + '\0' + "junk\nOld\n",
         "a * x\nA\n" + ours + '\0' + "junk\nOld\n", ModuleListChange::unchanged},
        {"Major BBS form replaced where it stands", "a * x\nA\n" + ours + " MBBS\nOld\nb * x\nB\n",
         "a * x\nA\n" + ours + "\nT\nb * x\nB\n", ModuleListChange::changed},
        {"Major BBS form with NUL and junk", ours + " MBBS" + '\0' + "j\r\nOld\r\n",
         ours + "\r\nT\r\n", ModuleListChange::changed},
        {"the other form without a title", "a * x\nA\n" + ours + " MBBS",
         "a * x\nA\n" + ours + "\nT\n", ModuleListChange::changed},
        {"listed twice becomes once", ours + "\nT\na * x\nA\n" + ours + " MBBS\nT\n",
         ours + "\nT\na * x\nA\n", ModuleListChange::changed},
    };
    for (const ListCase& c : cases) {
        write_file(path(), c.before);
        EXPECT_EQ(add_module_entry(path(), kOurs, "T"), c.change) << c.what;
        EXPECT_EQ(read_file(path()), c.after) << c.what;
    }
    // A missing list is not an error when adding: the file is created and the result is the same
    // as for any other change.
    std::remove(path().c_str());
    EXPECT_EQ(add_module_entry(path(), kOurs, "T"), ModuleListChange::changed);
    EXPECT_EQ(read_file(path()), ours + "\nT\n");
}

TEST_F(ModuleListTest, MajorBbsInstallationReplacesThePlainEntry) {
    const std::string ours = kOurs;
    write_file(path(), "a * x\nA\n" + ours + "\nT\n");
    // The wanted form is now the MBBS one, so here the plain entry is the one to give way. The
    // same call again finds nothing to do.
    EXPECT_EQ(add_module_entry(path(), ours + " MBBS", "T"), ModuleListChange::changed);
    EXPECT_EQ(read_file(path()), "a * x\nA\n" + ours + " MBBS\nT\n");
    EXPECT_EQ(add_module_entry(path(), ours + " MBBS", "T"), ModuleListChange::unchanged);
    EXPECT_EQ(remove_module_entry(path(), ours + " MBBS"), ModuleListChange::changed);
    EXPECT_EQ(read_file(path()), "a * x\nA\n");
}

TEST_F(ModuleListTest, ListThatIsNoFile) {
    std::filesystem::create_directory(path());
    EXPECT_EQ(add_module_entry(path(), kOurs, "T"), ModuleListChange::cannot_read);
    EXPECT_EQ(remove_module_entry(path(), kOurs), ModuleListChange::cannot_read);
    EXPECT_EQ(remove_module_entry(dir_ / "MISSING.DAT", kOurs), ModuleListChange::cannot_read);
    // A missing list may be created, so the missing directory is noticed only when writing; that
    // is why the result differs from the cases above.
    EXPECT_EQ(add_module_entry(dir_ / "no/3RDPARTY.DAT", kOurs, "T"),
              ModuleListChange::cannot_write);
    EXPECT_EQ(directory_entries(dir_.path()), std::vector<std::string>{"3RDPARTY.DAT"});
}

// The host's file is replaced, not rewritten: its permissions stay, a link to it
// stays a link, and no temporary file is left beside it.
TEST_F(ModuleListTest, ReplacedFileKeepsItsModeAndLink) {
    const std::string real = dir_ / "lord.lst";
    write_file(real, "a * x\nA\n");
    // chmod() is not subject to the umask, so the mode is exactly 0640 and differs from the 0644 a
    // new file often gets.
    chmod(real.c_str(), 0640);
    ASSERT_EQ(symlink(real.c_str(), path().c_str()), 0);
    ASSERT_EQ(add_module_entry(path(), kOurs, "T"), ModuleListChange::changed);
    struct stat link = {};
    // lstat() looks at the link itself and stat() below at the file it leads to; both are needed
    // to see that the link stayed and its target was replaced.
    ASSERT_EQ(lstat(path().c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    struct stat file = {};
    ASSERT_EQ(stat(real.c_str(), &file), 0);
    // The mask keeps the permission bits, with setuid, setgid and sticky, and drops the file type.
    EXPECT_EQ(file.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file(real), "a * x\nA\n" + std::string(kOurs) + "\nT\n");
    // Two entries: the list and the link to it.
    EXPECT_EQ(directory_entries(dir_.path()).size(), 2u);
}

// Run as root, the editor must not write through the board user's links: a
// list linked to a root-only file, or reached through a link of the sysop's own
// to one of someone else's, is neither read nor replaced.
TEST_F(ModuleListTest, ListBehindAnotherUsersLinkIsLeftAlone) {
    if (!links_are_foreign()) {
        GTEST_SKIP() << "only root can give a link to another user";
    }
    const std::string secret = dir_ / "shadow";
    write_file(secret, "root:secret\n");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    // First the list itself is the other user's link to the file; then the list is the tester's
    // own link to "theirs", which is the other user's. The second round shows that every link on
    // the way counts, not only the first.
    for (const bool through_own_link : {false, true}) {
        SCOPED_TRACE(through_own_link ? "through the sysop's link" : "the list itself");
        const std::string theirs = through_own_link ? dir_ / "theirs" : path();
        ASSERT_EQ(symlink(secret.c_str(), theirs.c_str()), 0);
        // lchown() changes the owner of the link; chown() would follow it and give away the file
        // behind it.
        ASSERT_EQ(lchown(theirs.c_str(), kNeighbourUid, kNeighbourUid), 0);
        if (through_own_link) {
            ASSERT_EQ(symlink(theirs.c_str(), path().c_str()), 0);
        }
        EXPECT_EQ(add_module_entry(path(), kOurs, "T"), ModuleListChange::cannot_read);
        EXPECT_EQ(remove_module_entry(path(), kOurs), ModuleListChange::cannot_read);
        // The writing function is also tried on its own, as it must refuse even when no read came
        // before it.
        EXPECT_FALSE(replace_file(path(), "x", 1));
        EXPECT_EQ(refusal_of(path()), Refusal::foreign_link);
        struct stat info = {};
        ASSERT_EQ(stat(secret.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(read_file(secret), "root:secret\n");
        // The link must still be there: replacing it with an ordinary file would also have left
        // the target's bytes as they were.
        EXPECT_TRUE(std::filesystem::is_symlink(path()));
        // remove() takes away the link and not its target, which clears the way for the second
        // round. In the first round "theirs" does not exist, and removing a missing file is not an
        // error.
        std::filesystem::remove(path());
        std::filesystem::remove(dir_ / "theirs");
    }
    EXPECT_EQ(directory_entries(dir_.path()), std::vector<std::string>{"shadow"});
}

} // namespace

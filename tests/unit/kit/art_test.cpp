// The art display: the choice between loose files and the archives in the
// caller's terminal mode, reading archives (topics, white space, cut lines, keys
// that stop a topic, damaged files), and every shipped topic compiled by kelvart
// and shown again byte for byte.
#include <gtest/gtest.h>

#include <strings.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "door/memory_link.h"
#include "door/od.h"
#include "door/screen_model.h"
#include "door/wire_colours.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/screen/art.h"
#include "igm_sdk/screen/art_cipher.h"
#include "unit/platform/temp_dir.h"

using namespace kelvora;

namespace {

// Runs the art display against a temporary directory and captures what the caller would receive in
// memory. Tests write loose files or archives there, set the caller's terminal flags and then ask
// for a topic, either through the full choice of art or from one archive directly. The door
// library and globals such as doorpath and answered are shared by all tests, so the fixture sets
// them before each one. The last group has the kelvart program build archives from the shipped
// sources and compares the display with those sources.
struct SessionEnded : std::runtime_error {
    SessionEnded() : std::runtime_error("od_exit") {}
};

// An od_exit during a test then surfaces as an exception in that test instead of ending the whole
// test program.
[[noreturn]] void throw_on_exit(int) {
    throw SessionEnded();
}

// The stored form of a line; a fixture line the scheme cannot carry is a fault
// of the test.
std::string stored(const std::string& plain) {
    std::string out;
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller still gets a string
    // back.
    if (!encipher_art_line(plain, &out)) {
        ADD_FAILURE() << "cannot store \"" << plain << "\"";
    }
    return out;
}

// The "@#" mark stays readable and the topic after it is enciphered. Text lines have no mark,
// which is how the reader tells where a topic ends.
std::string key_line(const std::string& topic) {
    return "@#" + stored(topic) + "\r\n";
}

std::string text_line(const std::string& plain) {
    return stored(plain) + "\r\n";
}

// A file that can't be opened gives an empty string. Binary mode keeps CR bytes, which the
// comparisons need.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The monotonic clock is not moved when the system time is set, so differences are true waiting
// times. 2 s and 500000000 ns give 2500.
int64_t monotonic_ms() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class ArtDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes first, to drop what an earlier test left, and the memory link is chosen
        // before od_init starts the session.
        od_reset_for_tests();
        od_use_memory_link();
        od_set_exit_hook(throw_on_exit);
        od_control.inactivity_timeout = 0;
        od_control.user_timelimit = 60;
        // The display looks for loose files and archives in this global path, so it must name the
        // test's own directory.
        std::snprintf(doorpath, sizeof doorpath, "%s", dir_.path().c_str());
        std::snprintf(executable, sizeof executable, "KELVORA.EXE");
        answered = 0;
        od_init();
        // Discards what starting the session sent, so that a test's first capture holds art alone.
        memory_link_take_output();
    }

    // Takes the exit hook and the memory link away again, so that no later test inherits them.
    void TearDown() override { od_reset_for_tests(); }

    // The flags are independent: a RIP caller without ANSI is a case of its own and passes over
    // ANSI art.
    void caller(bool rip, bool ansi) {
        od_control.user_rip = rip;
        od_control.user_ansi = ansi;
    }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    TempDir dir_;
};

// --- Which art a caller gets -------------------------------------------------

// Where the topic "Scene" lies: loose files and archives of each mode.
enum Holder : unsigned {
    // One bit for each place, in the order RIP, ANSI, ASCII, so that shifting the first of a group
    // by 0, 1 or 2 gives the bit for that mode. The modes array in the test must keep the same
    // order.
    kLooseRip = 1,
    kLooseAnsi = 2,
    kLooseAscii = 4,
    kArchivedRip = 8,
    kArchivedAnsi = 16,
    kArchivedAscii = 32,
};

struct ChoiceCase {
    const char* name;
    bool rip;
    bool ansi;
    unsigned holders;
    const char* expected; // what the caller receives; empty when nothing is shown
};

// The mode is settled first and looseness second: a loose ASCII file loses to archived ANSI art.
// Loose files go out as they are, while the ASCII archive ends each line with CR LF, hence the
// different endings expected.
const ChoiceCase kChoiceCases[] = {
    {"RipCallerGetsRipArchive", true, true, kArchivedRip | kArchivedAnsi | kArchivedAscii,
     "archived RIP"},
    {"RipAnsiCallerWithoutRipArtGetsAnsi", true, true, kArchivedAnsi | kArchivedAscii,
     "archived ANS"},
    {"RipOnlyCallerWithoutRipArtGetsAscii", true, false, kArchivedAnsi | kArchivedAscii,
     "archived ASC\r\n"},
    {"LooseFileBeforeArchive", false, true, kLooseAnsi | kArchivedAnsi, "loose ANS"},
    {"LooseAsciiBeforeAsciiArchive", false, false, kLooseAscii | kArchivedAscii, "loose ASC"},
    {"ModeComesBeforeLooseness", false, true, kLooseAscii | kArchivedAnsi, "archived ANS"},
    {"LooseRipForRipCaller", true, true, kLooseRip | kLooseAnsi, "loose RIP"},
    {"PlainCallerNeverGetsAnsi", false, false, kLooseAnsi | kArchivedAnsi, ""},
    {"AnsiCallerFallsBackToAscii", false, true, kArchivedAscii, "archived ASC\r\n"},
    {"NothingAnywhere", true, true, 0, ""},
};

// googletest finds this overload by the argument's type and prints the name in reports instead of
// the struct's raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class ArtChoice : public ArtDisplay, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ArtChoice, TakesTheFirstArtInModeOrder) {
    const ChoiceCase& c = GetParam();
    caller(c.rip, c.ansi);
    const char* modes[] = {"RIP", "ANS", "ASC"};
    for (int i = 0; i < 3; ++i) {
        const std::string mode = modes[i];
        // For i = 1 the shift gives kLooseAnsi, which matches modes[1].
        if ((c.holders & (kLooseRip << i)) != 0) {
            write("Scene." + mode, "loose " + mode);
        }
        // Every archive exists; the topic is in it only for the cases that say so.
        std::string archive = key_line("Other") + text_line("another topic");
        // Without its bit the archive still exists with another topic in it, so the search has to
        // open it, miss and go on.
        if ((c.holders & (kArchivedRip << i)) != 0) {
            archive += key_line("Scene") + text_line("archived " + mode);
        }
        write("KELV" + mode + ".ART", archive);
    }
    const int shown = g_send_file("Scene");
    // The return value must agree with the output: nonzero exactly when art is expected.
    EXPECT_EQ(shown != 0, c.expected[0] != '\0');
    EXPECT_EQ(memory_link_take_output(), c.expected);
}

// The case names serve as test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Modes, ArtChoice, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A loose file named in any letter case overrides the archive; a name that only
// begins like the topic's does not.
struct LooseNameCase {
    const char* file;
    const char* topic;
    bool rip;
    bool ansi;
    bool overrides;
};

// The two near misses are a longer extension and a longer stem; both must leave the archive in
// charge. In the last case the loose file matches, but its mode comes after the archived ANSI art.
const LooseNameCase kLooseNameCases[] = {
    {"kelv0001.ans", "KELV0001", false, true, true},
    {"Kelv0001.Ans", "KELV0001", false, true, true},
    {"KELV0001.ans", "KELV0001", false, true, true},
    {"kelv0001.ANS", "KELV0001", false, true, true},
    {"EMPTY.ANS", "Empty", false, true, true},
    {"kelv0001.rip", "KELV0001", true, true, true},
    {"Kelv0001.Rip", "KELV0001", true, false, true},
    {"kelv0001.asc", "KELV0001", false, false, true},
    {"KeLv0001.AsC", "KELV0001", false, false, true},
    {"kelv0001.ans.bak", "KELV0001", false, true, false},
    {"kelv00011.ans", "KELV0001", false, true, false},
    {"kelv0001.asc", "KELV0001", false, true, false}, // ANSI art comes first
};

TEST_F(ArtDisplay, LooseArtMatchesWithoutRegardToCase) {
    for (const LooseNameCase& c : kLooseNameCases) {
        // A new directory for each case, or the files of earlier cases would match as well. The
        // global path has to follow it.
        TempDir dir;
        std::snprintf(doorpath, sizeof doorpath, "%s", dir.path().c_str());
        std::ofstream(dir / c.file, std::ios::binary) << "loose art";
        // All three archives hold the topic, so something is shown in every case and the text
        // alone tells where it came from.
        for (const char* mode : {"RIP", "ANS", "ASC"}) {
            std::ofstream(dir / ("KELV" + std::string(mode) + ".ART"), std::ios::binary)
                << key_line(c.topic) + text_line("archived");
        }
        caller(c.rip, c.ansi);
        EXPECT_NE(g_send_file(c.topic), 0) << c.file;
        const std::string shown = memory_link_take_output();
        EXPECT_EQ(shown == "loose art", c.overrides) << c.file << ": " << shown;
    }
}

// --- Reading an archive ------------------------------------------------------

struct ArchiveCase {
    const char* name;
    std::string archive;
    const char* topic;
    // Says whether the key was found, not whether anything was shown: a key with no lines under it
    // gives 1 and no output.
    int found;
    std::string expected; // the plain-text archive adds CR LF to every line
};

// As long as the longest line the reader keeps. It ends in "bc" so that losing even one character
// shows.
const std::string kLongPlain = std::string(259, 'a') + "bc"; // 261 characters

// White space between lines is skipped, yet an archive that begins with an empty line yields no
// topic at all. In the overlong case 261 characters are kept and the forty after them dropped, not
// shown as a line of their own. A topic of sixteen characters is cut to fifteen before the search,
// so it finds the key ending in 'O'.
std::vector<ArchiveCase> archive_cases() {
    return {
        {"TopicNamesAreCaseBlind", key_line("Empty") + text_line("the pack"), "empty", 1,
         "the pack\r\n"},
        {"EmptyFirstLineHidesEveryTopic", "\r\n" + key_line("Empty") + text_line("the pack"),
         "Empty", 0, ""},
        {"LastTopicRunsToTheEnd",
         key_line("Alpha") + text_line("one") + key_line("Beta") + text_line("two") +
             stored("three"),
         "Beta", 1, "two\r\nthree\r\n"},
        {"TopicEndsAtTheNextKey",
         key_line("Alpha") + text_line("one") + key_line("Beta") + text_line("two"), "Alpha", 1,
         "one\r\n"},
        {"FirstMatchingKeyWins",
         key_line("Alpha") + text_line("first") + key_line("alpha") + text_line("second"), "Alpha",
         1, "first\r\n"},
        {"WhiteSpaceBetweenLinesIsSkipped",
         key_line("Alpha") + "\r\n\r\n \t\v\f\r\n" + text_line("   indented") + "\n\n" +
             text_line("x  "),
         "Alpha", 1, "   indented\r\nx  \r\n"},
        {"LineFeedOnlyLineEnds",
         "@#" + stored("Alpha") + "\n" + stored("one") + "\n" + stored("two"), "Alpha", 1,
         "one\r\ntwo\r\n"},
        {"OverlongLineIsCutAndItsRestDropped",
         key_line("Alpha") + stored(kLongPlain) + std::string(40, 'Z') + "\r\n" + text_line("next"),
         "Alpha", 1, kLongPlain + "\r\nnext\r\n"},
        {"TopicNotThere", key_line("Alpha") + text_line("one"), "Beta", 0, ""},
        {"KeyWithoutLinesShowsNothing", key_line("Alpha") + key_line("Beta") + text_line("two"),
         "Alpha", 1, ""},
        {"TopicCutToFifteenCharacters", key_line("ABCDEFGHIJKLMNO") + text_line("fifteen"),
         "ABCDEFGHIJKLMNOP", 1, "fifteen\r\n"},
    };
}

void PrintTo(const ArchiveCase& c, std::ostream* os) {
    *os << c.name;
}

class ArchiveReading : public ArtDisplay, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(ArchiveReading, ShowsTheTopic) {
    const ArchiveCase& c = GetParam();
    write("KELVASC.ART", c.archive);
    EXPECT_EQ(SendArchive(c.topic, kArchiveAscii), c.found);
    EXPECT_EQ(memory_link_take_output(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Archives, ArchiveReading, ::testing::ValuesIn(archive_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ArtDisplay, TruncatedArchiveShowsWhatItHas) {
    // The last line is five stored bytes with no line end, as in a file whose copying broke off.
    write("KELVASC.ART",
          key_line("Alpha") + text_line("whole line") + stored("cut short").substr(0, 5));
    EXPECT_EQ(SendArchive("Alpha", kArchiveAscii), 1);
    // The torn last line deciphers to something; the whole line comes first.
    const std::string output = memory_link_take_output();
    // Searching backwards from position 0 can match just there, so this tests how the output
    // begins.
    EXPECT_EQ(output.rfind("whole line\r\n", 0), 0u) << output;
    // Four bytes hold the mark and two characters of the topic, too little to match "Alpha".
    write("KELVASC.ART", key_line("Alpha").substr(0, 4));
    EXPECT_EQ(SendArchive("Alpha", kArchiveAscii), 0);
}

TEST_F(ArtDisplay, AnsiArchiveLinesAreJoined) {
    // The CR and LF between "top" and "bottom" are enciphered as part of the picture. The
    // archive's own line ends do not reach an ANSI caller.
    write("KELVANS.ART", key_line("Alpha") + text_line("\x1b[1;32mtop\r") + text_line("\nbottom"));
    EXPECT_EQ(SendArchive("Alpha", kArchiveAnsi), 1);
    EXPECT_EQ(memory_link_take_output(), "\x1b[1;32mtop\r\nbottom");
}

TEST_F(ArtDisplay, MissingArchiveAndUnknownKindShowNothing) {
    EXPECT_EQ(SendArchive("Alpha", kArchiveRip), 0);
    write("KELVRIP.ART", key_line("Alpha") + text_line("one"));
    // The RIP archive is there by now, so nothing but the unknown kind can be the cause of the 0.
    EXPECT_EQ(SendArchive("Alpha", -6), 0);
    EXPECT_EQ(memory_link_take_output(), "");
}

TEST_F(ArtDisplay, KeyStopsALongTopicAndIsConsumed) {
    write("KELVASC.ART",
          key_line("Long") + text_line("row 1") + text_line("row 2") + text_line("row 3"));
    // The key is waiting before the display starts, and still the first row is sent whole. The
    // topic counts as shown although it was broken off.
    memory_link_type("q");
    EXPECT_EQ(SendArchive("Long", kArchiveAscii), 1);
    EXPECT_EQ(memory_link_take_output(), "row 1\r\n");
    EXPECT_EQ(od_get_key(false), 0);
}

TEST_F(ArtDisplay, AnsweredTerminalLosesTheKeysAfterTheDelay) {
    write("KELVASC.ART", key_line("One") + text_line("a line"));
    memory_link_type("xyz");
    answered = 0;
    g_send_file("One"); // x stops the topic; y and z wait for the next prompt
    EXPECT_EQ(od_get_key(false), 'y');

    // The z from before is still waiting, so four keys are queued. With answered set, none may be
    // left once the call returns.
    memory_link_type("xyz");
    answered = 1;
    const int64_t start = monotonic_ms();
    EXPECT_NE(g_send_file("One"), 0);
    // The delay shows up as at least 400 ms spent in the call; no upper limit is checked, as a
    // busy machine may take longer.
    EXPECT_GE(monotonic_ms() - start, 400);
    EXPECT_EQ(od_get_key(false), 0);
}

TEST_F(ArtDisplay, ClearScreenGivesRipCallersTheKeyLine) {
    write("KELVRIP.ART", key_line("ZUL_KEYS") + text_line("!|keys"));
    caller(false, true);
    g_clr_scr();
    // The archive with the key line is present in both halves; the caller's mode alone decides
    // whether it is sent.
    EXPECT_EQ(memory_link_take_output().find("!|keys"), std::string::npos);
    caller(true, true);
    g_clr_scr();
    const std::string output = memory_link_take_output();
    const size_t keys = output.find("!|keys");
    ASSERT_NE(keys, std::string::npos) << output;
    // Compares from the key line to the end, so whatever clears the screen before it is left open.
    EXPECT_EQ(output.substr(keys), "!|keys\n\r\n\r");
}

// --- The shipped art -----------------------------------------------------------

const std::string kArtSources = std::string(KELVORA_SOURCE_DIR) + "/data/art/";
const std::string kKelvart = std::string(KELVORA_BUILD_DIR) + "/kelvart";

// The program's error output goes to the log, which a new run overwrites. The result is the status
// from std::system, where 0 means that the program ran and reported success; callers quote their
// own paths.
int run_kelvart(const std::string& arguments, const std::string& log) {
    const std::string command = "'" + kKelvart + "' " + arguments + " 2>'" + log + "'";
    return std::system(command.c_str());
}

struct ShippedSource {
    std::string topic;
    std::string extension;
    std::string text; // without SAUCE
};

std::vector<ShippedSource> shipped_sources() {
    std::vector<ShippedSource> sources;
    for (const auto& entry : std::filesystem::directory_iterator(kArtSources)) {
        const std::string bytes = read_file(entry.path().string());
        // SAUCE data follows a 0x1A byte, so the text ends there. Without that byte find gives
        // npos and the whole file is kept.
        sources.push_back({entry.path().stem().string(), entry.path().extension().string(),
                           bytes.substr(0, bytes.find('\x1a'))});
    }
    return sources;
}

// The lines of plain-text art as the display sends them: a line the scheme could
// not store as it stands may come back with blanks added, which look the same.
void expect_ascii_round_trip(const ShippedSource& source, const std::string& shown) {
    // Two positions advance together: start in the source and at in the captured output, one line
    // per turn.
    size_t at = 0;
    size_t start = 0;
    int line_number = 1;
    while (start < source.text.size()) {
        size_t end = source.text.find('\n', start);
        // A last line without a line feed ends at the end of the text, which also ends the loop.
        const size_t next = end == std::string::npos ? source.text.size() : end + 1;
        std::string line = source.text.substr(start, next - start);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        const size_t line_end = shown.find("\r\n", at);
        // Returns from this helper alone; the calling test goes on to its next topic.
        ASSERT_NE(line_end, std::string::npos) << source.topic << " line " << line_number;
        const std::string got = shown.substr(at, line_end - at);
        std::string bare;
        // Enciphering is used here as a question: its result tells whether the line could be
        // stored unchanged, and the stored form is not needed.
        if (encipher_art_line(line, &bare)) {
            EXPECT_EQ(got, line) << source.topic << " line " << line_number;
        } else {
            EXPECT_EQ(got.substr(0, line.size()), line) << source.topic << " line " << line_number;
            // Whatever follows the original text must be blanks; npos means that nothing else was
            // found.
            EXPECT_EQ(got.find_first_not_of(' ', line.size()), std::string::npos)
                << source.topic << " line " << line_number;
        }
        at = line_end + 2;
        start = next;
        ++line_number;
    }
    // Output left over after the last source line means that lines were added.
    EXPECT_EQ(at, shown.size()) << source.topic << " shows more lines than its source";
}

TEST_F(ArtDisplay, EveryShippedTopicComesBackFromItsArchive) {
    // The archives are built into the directory that doorpath names, so SendArchive reads these
    // and no others.
    ASSERT_EQ(run_kelvart("build '" + kArtSources + "' '" + dir_.path() + "'", dir_ / "log"), 0)
        << read_file(dir_ / "log");
    const std::vector<ShippedSource> sources = shipped_sources();
    // With no sources the loop would check nothing and the test would pass.
    ASSERT_FALSE(sources.empty());
    for (const ShippedSource& source : sources) {
        // Any extension other than .rip and .ans, in whatever case, is treated as plain text.
        const int kind = strcasecmp(source.extension.c_str(), ".rip") == 0   ? kArchiveRip
                         : strcasecmp(source.extension.c_str(), ".ans") == 0 ? kArchiveAnsi
                                                                             : kArchiveAscii;
        ASSERT_EQ(SendArchive(source.topic.c_str(), kind), 1) << source.topic;
        const std::string shown = memory_link_take_output();
        if (kind == kArchiveAscii) {
            expect_ascii_round_trip(source, shown);
        } else {
            // As the source reads, its resets sent as white on black.
            std::string sent;
            // The output passes through the same rewriting of colours on its way out, so the
            // source needs it before the two can be equal byte for byte.
            WireColours().feed(source.text.data(), source.text.size(), sent);
            EXPECT_EQ(shown, sent) << source.topic << source.extension;
        }
    }
}

TEST_F(ArtDisplay, ShippedAnsiArtFitsTwentyFourRows) {
    int pictures = 0;
    for (const ShippedSource& source : shipped_sources()) {
        if (strcasecmp(source.extension.c_str(), ".ans") != 0) {
            continue;
        }
        ++pictures;
        ScreenModel model;
        model.feed(source.text.data(), source.text.size());
        // Looks at the row where the cursor rests after the whole picture, so a line end after row
        // 24 is already too much.
        EXPECT_LE(model.cursor_row(), 24) << source.topic;
    }
    // Guards against a pass with no ANSI picture found.
    EXPECT_GT(pictures, 0);
}

TEST_F(ArtDisplay, KelvartStripsSauceAndRefusesWhatItCannotStore) {
    const std::string sources = dir_ / "art";
    std::filesystem::create_directory(sources);
    // A SAUCE record is 128 bytes and starts with its mark and version; the blanks stand for
    // fields this test does not use.
    std::string sauce(128, ' ');
    sauce.replace(0, 7, "SAUCE00");
    std::ofstream(sources + "/Signed.ans", std::ios::binary) << "\x1b[31mred art\r\n\x1a" + sauce;
    ASSERT_EQ(run_kelvart("build '" + sources + "' '" + dir_.path() + "'", dir_ / "log"), 0)
        << read_file(dir_ / "log");
    // The topic is the file's name without its extension, and it is matched in any case.
    EXPECT_EQ(SendArchive("SIGNED", kArchiveAnsi), 1);
    EXPECT_EQ(memory_link_take_output(), "\x1b[31mred art\r\n");

    // 0x12 would be stored as a NUL.
    std::ofstream(sources + "/Bad.asc", std::ios::binary)
        << "fine\r\nalso fine\r\nnot \x12 this\r\n";
    // One line that can't be stored fails the whole build, although the other lines and the signed
    // picture are fine.
    EXPECT_NE(run_kelvart("build '" + sources + "' '" + dir_.path() + "'", dir_ / "log"), 0);
    const std::string message = read_file(dir_ / "log");
    // The message has to lead to the spot: the topic and the line, counted from 1.
    EXPECT_NE(message.find("topic Bad, line 3"), std::string::npos) << message;
}

} // namespace

// The configuration reader: the line rules as a table, the toolkit's own keywords,
// and a whole file handed line by line to the program's handler.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "door/config_reader.h"
#include "door/memory_link.h"
#include "door/od.h"

namespace {

// Tests the reader at three levels: parse_config_line on single lines, apply_toolkit_setting on
// settings filled in by hand, and door_read_config on a real temporary file. The last two change
// the global od_control, so their fixture resets it around each test. Within a test the settings
// build up, and several checks rely on what the previous step left there.
struct LineCase {
    const char* name;
    // A std::string rather than a pointer, because one row has a NUL inside the line and the
    // parser is given the full length.
    std::string line;
    bool setting;
    const char* keyword;
    const char* value;
};

class LineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTable, SplitsKeywordAndValue) {
    const LineCase& c = GetParam();
    ConfigLine parsed{};
    // Stops at a wrong verdict, since keyword and value are worth comparing only when the line was
    // recognised as a setting.
    ASSERT_EQ(parse_config_line(c.line.data(), c.line.size(), &parsed), c.setting) << c.name;
    if (c.setting) {
        EXPECT_STREQ(parsed.keyword, c.keyword) << c.name;
        EXPECT_STREQ(parsed.value, c.value) << c.name;
    }
}

// Eight characters over the 32 that are kept; the expected form below is also upper-cased.
const std::string kLongKeyword(40, 'k');
const std::string kKeptKeyword(32, 'K');
// "K " and then the value, which keeps what fits in the longest line.
const std::string kLongValue(kConfigLineMax + 44, 'v');
// The keyword and its blank use up two characters of the longest line, leaving kConfigLineMax - 2
// for the value.
const std::string kKeptValue(kConfigLineMax - 2, 'v');

// Two rows keep c_str() pointers into the strings above, so those strings must stay defined before
// this table and must not change afterwards.
const LineCase kLines[] = {
    {"keyword and value", "SysopName John Doe", true, "SYSOPNAME", "John Doe"},
    {"keyword upper-cased", "bbsDir /srv/lord", true, "BBSDIR", "/srv/lord"},
    {"leading blanks and tabs", " \t Nodes 4", true, "NODES", "4"},
    {"tabs between", "Nodes\t\t 4", true, "NODES", "4"},
    {"comment cut", "Nodes 4 ; four lines", true, "NODES", "4"},
    {"comment right after the keyword", "DisableLogging;off", true, "DISABLELOGGING", ""},
    {"CR cuts", "PollTime 50\r\n", true, "POLLTIME", "50"},
    {"CR inside cuts", "Key a\rb", true, "KEY", "a"},
    {"LF cuts", "Key a\nb", true, "KEY", "a"},
    {"NUL cuts", std::string("Key a\0b", 7), true, "KEY", "a"},
    {"no value", "PollTime", true, "POLLTIME", ""},
    {"only blanks after the keyword", "PollTime  \t ", true, "POLLTIME", ""},
    {"inner blanks kept", "K\tv  w\t ", true, "K", "v  w"},
    {"keyword cut to 32", kLongKeyword + " x", true, kKeptKeyword.c_str(), "x"},
    {"line cut to the longest line", "K " + kLongValue, true, "K", kKeptValue.c_str()},
    {"commented keyword", ";DisableLogging", false, "", ""},
    {"comment after blanks", "   ; note", false, "", ""},
    {"empty", "", false, "", ""},
    {"blank", " \t ", false, "", ""},
    {"line end only", "\r\n", false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Lines, LineTable, ::testing::ValuesIn(kLines));

class ToolkitKeywords : public ::testing::Test {
  protected:
    // Reset before as well as after, so settings left by other tests in the same program cannot
    // reach these, nor these reach others.
    void SetUp() override { od_reset_for_tests(); }
    void TearDown() override { od_reset_for_tests(); }
    // Bypasses the line parser, so keywords must be passed already upper-cased. The result says
    // whether the toolkit owns the keyword, not whether the value was taken: an overlong BBSDIR
    // still gives true.
    static bool apply(const char* keyword, const char* value) {
        ConfigLine line{};
        std::snprintf(line.keyword, sizeof line.keyword, "%s", keyword);
        std::snprintf(line.value, sizeof line.value, "%s", value);
        return apply_toolkit_setting(line);
    }
};

TEST_F(ToolkitKeywords, NamesAndLog) {
    EXPECT_TRUE(apply("SYSOPNAME", "Ann Sysop"));
    EXPECT_TRUE(apply("SYSTEMNAME", "The Board"));
    EXPECT_TRUE(apply("LOGFILENAME", "logs/KELV001.LOG"));
    EXPECT_STREQ(od_control.sysop_name, "Ann Sysop");
    EXPECT_STREQ(od_control.system_name, "The Board");
    EXPECT_STREQ(od_control.logfile_name, "logs/KELV001.LOG");
    // Confirms that logging starts enabled, so the check after DISABLELOGGING shows a real change.
    // That keyword works by its presence, with an empty value.
    EXPECT_FALSE(od_control.logging_disabled);
    EXPECT_TRUE(apply("DISABLELOGGING", ""));
    EXPECT_TRUE(od_control.logging_disabled);
}

TEST_F(ToolkitKeywords, BbsDirEndsInASeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/srv/lord", "/srv/lord/"},
        {"/srv/lord/", "/srv/lord/"},
        {"lord", "lord/"},
    };
    // The rows share one od_control. The last leaves lord/ in force, which the empty-value check
    // afterwards depends on.
    for (const auto& [value, path] : cases) {
        EXPECT_TRUE(apply("BBSDIR", value));
        EXPECT_STREQ(od_control.info_path, path) << value;
    }
    // An empty value keeps the directory from the command line.
    EXPECT_TRUE(apply("BBSDIR", ""));
    EXPECT_STREQ(od_control.info_path, "lord/");
}

TEST_F(ToolkitKeywords, PathsAreKeptWholeOrRefused) {
    // 5 + 250 + 1 + 250 = 506 characters, 507 with the separator and 518 with the log file's name,
    // so both fields must hold paths well beyond 500 characters.
    const std::string deep = "/srv/" + std::string(250, 'd') + "/" + std::string(250, 'e');
    EXPECT_TRUE(apply("BBSDIR", deep.c_str()));
    EXPECT_EQ(od_control.info_path, deep + "/");
    EXPECT_TRUE(apply("LOGFILENAME", (deep + "/KELV001.LOG").c_str()));
    EXPECT_EQ(od_control.logfile_name, deep + "/KELV001.LOG");

    // No cut form of a path longer than any the host allows is ever used: the
    // one in force stays.
    const std::string too_long = "/" + std::string(sizeof od_control.info_path, 'x');
    // too_long is one character longer than the whole field. The call still returns true, because
    // the keyword was recognised even though its value was dropped.
    EXPECT_TRUE(apply("BBSDIR", too_long.c_str()));
    EXPECT_EQ(od_control.info_path, deep + "/");
    EXPECT_TRUE(apply("LOGFILENAME", too_long.c_str()));
    EXPECT_EQ(od_control.logfile_name, deep + "/KELV001.LOG");
    // The separator must fit too.
    const std::string one_short(sizeof od_control.info_path - 1, 'y');
    // This path alone would just fit with its terminator; the added separator needs one byte more,
    // so the whole value is refused.
    EXPECT_TRUE(apply("BBSDIR", one_short.c_str()));
    EXPECT_EQ(od_control.info_path, deep + "/");
}

TEST_F(ToolkitKeywords, InactivityTimeout) {
    // Negative and non-numeric values become 0, and a number too big for 32 bits is held to 86400
    // instead of wrapping.
    const std::pair<const char*, int> cases[] = {
        {"120", 120}, {"0", 0}, {"-5", 0}, {"abc", 0}, {"99999999999", 86400},
    };
    for (const auto& [value, seconds] : cases) {
        EXPECT_TRUE(apply("INACTIVITYTIMEOUT", value));
        EXPECT_EQ(od_control.inactivity_timeout, seconds) << value;
    }
}

TEST_F(ToolkitKeywords, CharSet) {
    // Row order matters: latin1 expects utf8 only because the row before it set that. Case and the
    // hyphen in utf-8 make no difference.
    const std::pair<const char*, OdCharSet> cases[] = {
        {"UTF8", OdCharSet::utf8},   {"cp437", OdCharSet::cp437},
        {"utf-8", OdCharSet::utf8},  {"latin1", OdCharSet::utf8}, // not known: left as it was
        {"CP437", OdCharSet::cp437},
    };
    for (const auto& [value, set] : cases) {
        EXPECT_TRUE(apply("CHARSET", value));
        EXPECT_EQ(od_control.char_set, set) << value;
    }
}

TEST_F(ToolkitKeywords, ProgramKeywordsAreNotTheToolkits) {
    EXPECT_FALSE(apply("NODES", "4"));
    // SYSOP is the beginning of SYSOPNAME, so this fails if keywords are matched by prefix instead
    // of whole.
    EXPECT_FALSE(apply("SYSOP", "x"));
}

// Global because record_line receives only the two strings and has no other way to reach a test's
// own list.
std::vector<std::pair<std::string, std::string>> g_handed;

void record_line(char* keyword, char* value) {
    // The pair copies both texts, so the list does not depend on the reader's buffers after the
    // call returns.
    g_handed.emplace_back(keyword, value);
}

TEST_F(ToolkitKeywords, FileLinesReachTheHandlerInOrder) {
    // The process number keeps test programs running at the same time from sharing a file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("kelvora_config_" + std::to_string(::getpid()) + ".cfg");
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "SysopName Ann\r\n");
    // A comment and an empty line; neither may appear in the handler's list.
    std::fprintf(file, ";TRUE\n\n");
    std::fprintf(file, "BBSDir /srv/lord\n");
    // Far over the longest line. The keyword and its blank take 7 characters, so the value keeps
    // kConfigLineMax - 7, and the excess must be skipped rather than read as a line of its own.
    std::fprintf(file, "Filler %s\n", std::string(kConfigLineMax + 144, 'x').c_str());
    std::fprintf(file, "Nodes 4 ; four lines\n");
    std::fprintf(file, "CharSet UTF8\n");
    std::fprintf(file, "PollTime"); // the last line has no line end
    std::fclose(file);

    g_handed.clear();
    // Must be set before the read, since the handler is called while the file is being read.
    od_control.config_function = record_line;
    EXPECT_TRUE(door_read_config(path.c_str()));
    std::filesystem::remove(path);

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"SYSOPNAME", "Ann"},
        {"BBSDIR", "/srv/lord"},
        {"FILLER", std::string(kConfigLineMax - 7, 'x')},
        {"NODES", "4"},
        {"CHARSET", "UTF8"},
        {"POLLTIME", ""},
    };
    // The toolkit's own keywords are in the list too: the handler gets them in addition to their
    // effect on od_control, which the checks below confirm.
    EXPECT_EQ(g_handed, expected);
    EXPECT_STREQ(od_control.sysop_name, "Ann");
    EXPECT_STREQ(od_control.info_path, "/srv/lord/");
    EXPECT_EQ(od_control.char_set, OdCharSet::utf8);
}

TEST_F(ToolkitKeywords, MissingFileIsReported) {
    EXPECT_FALSE(door_read_config("no/such/dir/KELVORA.CFG"));
}

} // namespace

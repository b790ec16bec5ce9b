// The drop files of Linux boards as the launcher reads them: DOOR32.SYS and
// DOOR.SYS in their long, short and slightly different forms, and the file found
// in a node's directory whatever the case of its name.
#include "kelvdoor/drop_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "unit/platform/temp_dir.h"

using namespace kelvora::kelvdoor;

namespace {

// A DOOR.SYS of count lines, the given ones set and the rest placeholders.
std::string door_sys(const std::map<int, std::string>& given, int count = 52) {
    std::string text;
    // Counts from 1, so the keys of the map are the line numbers of DOOR.SYS itself. A key above
    // count is dropped silently, which is why the cases cut at 20, 18 or 9 lines name no line past
    // their end.
    for (int line = 1; line <= count; ++line) {
        const auto at = given.find(line);
        text += (at != given.end() ? at->second : "X") + "\r\n";
    }
    return text;
}

// One file and what must be read from it. An empty optional says that the file gives no usable
// value, which differs from a zero. The socket field counts only when link is CallerLink::socket;
// other rows put -1 there.
struct DropCase {
    const char* what;
    DropKind kind;
    std::string text;
    CallerLink link;
    int socket;
    long baud;
    std::optional<long> locked_baud;
    char port_digit;
    const char* real_name;
    const char* alias;
    std::optional<int> minutes;
    std::optional<Graphics> graphics;
    std::optional<int> node;
};

TEST(DropFileTest, ReadsTheLinesOfEachKind) {
    const DropCase cases[] = {
        {"DOOR32.SYS over telnet", DropKind::door32,
         "2\r\n7\r\n115200\r\nSynchronet BBS 3.19\r\n12\r\nGordon "
         "Hale\r\nGalahad\r\n90\r\n45\r\n1\r\n3\r\n",
         CallerLink::socket, 7, 115200, std::nullopt, '1', "Gordon Hale", "Galahad", 45,
         Graphics::ansi, 3},
        {"DOOR32.SYS local, plain text, LF ends, blanks around", DropKind::door32,
         " 0 \n0\n0\nMystic\n1\n  Rachel Moore  \nRowena\n255\n120\n0\n1\n", CallerLink::local, -1,
         0, std::nullopt, '0', "Rachel Moore", "Rowena", 120, Graphics::ascii, 1},
        {"DOOR32.SYS serial", DropKind::door32, "1\n4\n9600\nB\n1\nA B\nC\n1\n5\n3\n2\n",
         CallerLink::remote, 4, 9600, std::nullopt, '1', "A B", "C", 5, Graphics::rip, 2},
        {"DOOR32.SYS AVATAR", DropKind::door32, "2\n5\n0\nB\n1\nA B\nC\n1\n5\n2\n2\n",
         CallerLink::socket, 5, 0, std::nullopt, '1', "A B", "C", 5, Graphics::ansi, 2},
        {"DOOR32.SYS short: no minutes, emulation or node", DropKind::door32,
         "2\n9\n38400\nB\n1\nA B\nC", CallerLink::socket, 9, 38400, std::nullopt, '1', "A B", "C",
         std::nullopt, std::nullopt, std::nullopt},
        {"DOOR32.SYS with only the real name", DropKind::door32, "0\n0\n0\nB\n1\nA B\n",
         CallerLink::local, -1, 0, std::nullopt, '0', "A B", "", std::nullopt, std::nullopt,
         std::nullopt},
        {"DOOR32.SYS junk after a NUL", DropKind::door32,
         std::string("0\n0\n0\nB\n1\nA B") + '\0' + "junk\nC\n", CallerLink::local, -1, 0,
         std::nullopt, '0', "A B", "C", std::nullopt, std::nullopt, std::nullopt},
        {"DOOR.SYS of 52 lines", DropKind::door_sys,
         door_sys({{1, "COM2:"},
                   {2, "19200"},
                   {4, "4"},
                   {5, "38400"},
                   {10, "Gordon Hale"},
                   {18, "1800"},
                   {19, "30"},
                   {20, "GR"},
                   {36, "Galahad"}}),
         CallerLink::remote, -1, 19200, 38400, '2', "Gordon Hale", "Galahad", 30, Graphics::ansi,
         4},
        {"DOOR.SYS local, plain", DropKind::door_sys,
         door_sys({{1, "COM0:"}, {2, "0"}, {4, "1"}, {10, "Sysop"}, {19, "999"}, {20, "NG"}}),
         CallerLink::local, -1, 0, std::nullopt, '0', "Sysop", "X", 999, Graphics::ascii, 1},
        {"DOOR.SYS variants: COM1, a locked flag, RIP, 7E", DropKind::door_sys,
         door_sys({{1, "COM1"}, {2, "2400"}, {5, "Y"}, {10, "A B"}, {19, "10"}, {20, "RIP"}}),
         CallerLink::remote, -1, 2400, std::nullopt, '1', "A B", "X", 10, Graphics::rip,
         std::nullopt},
        {"DOOR.SYS short: 20 lines, no alias", DropKind::door_sys,
         door_sys({{1, "COM1:"}, {10, "A B"}, {19, "15"}, {20, "7E"}}, 20), CallerLink::remote, -1,
         0, std::nullopt, '1', "A B", "", 15, Graphics::ascii, std::nullopt},
        {"DOOR.SYS shorter still: seconds but no minutes", DropKind::door_sys,
         door_sys({{1, "COM3:"}, {10, "A B"}, {18, "600"}}, 18), CallerLink::remote, -1, 0,
         std::nullopt, '3', "A B", "", 10, std::nullopt, std::nullopt},
    };
    for (const DropCase& c : cases) {
        // Made anew for every row, so a value read from one file cannot pass for a value of the
        // next, shorter one.
        DropFile drop;
        std::string error;
        // A failed parse ends the whole test here, since the fields below would then mean nothing.
        ASSERT_TRUE(parse_drop_file(c.text, c.kind, &drop, &error)) << c.what << ": " << error;
        EXPECT_EQ(drop.link, c.link) << c.what;
        // The serial row carries the handle 4 of its second line, but its link is remote, so that
        // number is not compared.
        if (c.link == CallerLink::socket) {
            EXPECT_EQ(drop.socket, c.socket) << c.what;
        }
        EXPECT_EQ(drop.baud, c.baud) << c.what;
        EXPECT_EQ(drop.locked_baud, c.locked_baud) << c.what;
        EXPECT_EQ(drop.port_digit, c.port_digit) << c.what;
        EXPECT_EQ(drop.real_name, c.real_name) << c.what;
        EXPECT_EQ(drop.alias, c.alias) << c.what;
        // Optionals are compared whole: where the row expects none, even a 0 read from the file
        // fails.
        EXPECT_EQ(drop.minutes, c.minutes) << c.what;
        EXPECT_EQ(drop.graphics, c.graphics) << c.what;
        EXPECT_EQ(drop.node, c.node) << c.what;
    }
}

// The node line is a node or nothing: a line that is not one is kept as it
// reads, for the launcher to refuse, never read as a number it starts with.
TEST(DropFileTest, NodeLineIsANodeFrom1To9999OrNone) {
    // kept and node part ways on purpose: "007" stays as text but counts as 7, and "10000" stays
    // as text but gives no node, being one past the upper end.
    const struct {
        const char* line;
        const char* kept; // trimmed
        std::optional<int> node;
    } cases[] = {
        {"3", "3", 3},
        {" 12 ", "12", 12},
        {"9999", "9999", 9999},
        {"007", "007", 7},
        {"0", "0", std::nullopt},
        {"10000", "10000", std::nullopt},
        {"-1", "-1", std::nullopt},
        {"1abc", "1abc", std::nullopt},
        {"abc", "abc", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // The quotes make blanks visible in a failure message, as in " 12 " or the empty line.
        SCOPED_TRACE(std::string("\"") + c.line + "\"");
        for (const DropKind kind : {DropKind::door32, DropKind::door_sys}) {
            std::map<int, std::string> lines = {{1, "COM0:"}, {6, "A B"}, {10, "A B"}};
            // Set last, so that the tested text wins should the line be among those given above.
            lines[node_line_number(kind)] = c.line;
            DropFile drop;
            std::string error;
            // Forty lines reach past the node line of either kind, so a missing node is due to its
            // text and not to a short file.
            ASSERT_TRUE(parse_drop_file(door_sys(lines, 40), kind, &drop, &error)) << error;
            EXPECT_EQ(drop.node, c.node);
            // An empty node line must be present as an empty text; an absent one would not compare
            // equal to "".
            EXPECT_EQ(drop.node_line, c.kept);
        }
    }
    DropFile drop;
    std::string error;
    ASSERT_TRUE(parse_drop_file("0\n0\n0\nB\n1\nA B\nC\n", DropKind::door32, &drop, &error));
    EXPECT_FALSE(drop.node_line) << "a short file gives no node line";
}

TEST(DropFileTest, FilesThatNameNoCaller) {
    const struct {
        const char* what;
        DropKind kind;
        std::string text;
        const char* error;
    } cases[] = {
        {"empty", DropKind::door32, "", "it is empty"},
        {"DOOR32.SYS cut before the names", DropKind::door32, "2\n5\n38400\nB\n",
         "it names no caller"},
        {"DOOR.SYS cut before the name", DropKind::door_sys, door_sys({{1, "COM1:"}}, 9),
         "it names no caller"},
        {"telnet without a handle", DropKind::door32, "2\n\n0\nB\n1\nA B\n",
         "it gives comm type 2 (telnet) without a socket handle"},
    };
    for (const auto& c : cases) {
        DropFile drop;
        std::string error;
        EXPECT_FALSE(parse_drop_file(c.text, c.kind, &drop, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty directory of
// its own.
class DropFileDirTest : public ::testing::Test {
  protected:
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before a test reads it. Binary mode leaves the line ends as given.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::optional<std::string> find(const std::string& path) {
        // Cleared first, so that a message left by an earlier call cannot satisfy a check on this
        // one.
        error_.clear();
        return find_drop_file(path, &error_);
    }
    TempDir dir_;
    std::string error_;
};

TEST_F(DropFileDirTest, FoundInTheNodesDirectoryWhateverTheCase) {
    // The order of the writes matters: DOOR.SYS has to be looked up while it is alone, because
    // DOOR32.SYS takes precedence once it exists.
    write("door.sys", door_sys({{1, "COM1:"}, {10, "A B"}}));
    EXPECT_EQ(find(dir_.path()), dir_ / "door.sys") << "DOOR.SYS where there is only that";
    write("Door32.Sys", "2\n5\n0\nB\n1\nA B\n");
    EXPECT_EQ(find(dir_.path()), dir_ / "Door32.Sys") << "DOOR32.SYS first";
    std::string without_slash = dir_.path();
    // The directory's path ends in a slash; a path without it must lead to the same file.
    without_slash.pop_back();
    EXPECT_EQ(find(without_slash), dir_ / "Door32.Sys");
    // Naming the file outweighs the preference for DOOR32.SYS, which holds just for a directory.
    EXPECT_EQ(find(dir_ / "door.sys"), dir_ / "door.sys") << "a file is taken as it is named";
    EXPECT_EQ(find(dir_ / "DOOR.SYS"), dir_ / "door.sys") << "a file named in another case";
    EXPECT_EQ(find(dir_ / "DOOR32.SYS"), dir_ / "Door32.Sys");
}

TEST_F(DropFileDirTest, KindFromTheNameElseFromTheFirstLine) {
    const std::string door32 = "0\n0\n0\nB\n1\nA B\nC\n1\n5\n1\n2\n";
    const std::string door = door_sys({{1, "COM0:"}, {4, "3"}, {10, "D E"}});
    write("DOOR32.SYS", door32);
    // The .drop names tell nothing of the kind, so the first line decides: "0" is a comm type of
    // DOOR32.SYS, "COM0:" a port of DOOR.SYS.
    write("node2.drop", door32);
    write("node3.drop", door);
    const struct {
        const char* name;
        DropKind kind;
        const char* real_name;
    } cases[] = {
        {"DOOR32.SYS", DropKind::door32, "A B"},
        {"node2.drop", DropKind::door32, "A B"},
        {"node3.drop", DropKind::door_sys, "D E"},
    };
    for (const auto& c : cases) {
        DropFile drop;
        ASSERT_TRUE(read_drop_file(dir_ / c.name, &drop, &error_)) << c.name << ": " << error_;
        EXPECT_EQ(drop.kind, c.kind) << c.name;
        EXPECT_EQ(drop.real_name, c.real_name) << c.name;
    }
}

TEST_F(DropFileDirTest, WhatCannotBeRead) {
    // Must come before anything is created, while the directory is still empty.
    EXPECT_FALSE(find(dir_.path()));
    EXPECT_EQ(error_, "no DOOR32.SYS or DOOR.SYS in it");
    EXPECT_FALSE(find(dir_ / "missing"));
    EXPECT_EQ(error_, "No such file or directory");
    DropFile drop;
    // The name is right but it belongs to a directory, so the refusal has to come from the type of
    // the entry.
    std::filesystem::create_directory(dir_ / "DOOR32.SYS");
    EXPECT_FALSE(read_drop_file(dir_ / "DOOR32.SYS", &drop, &error_));
    EXPECT_EQ(error_, "not a regular file");
    write("big.sys", std::string(70000, 'x'));
    EXPECT_FALSE(read_drop_file(dir_ / "big.sys", &drop, &error_));
    EXPECT_EQ(error_, "too long for a drop file");
}

// A board or sysop may link the drop file; a link another user put there (in a
// node directory others may write) is never followed.
TEST_F(DropFileDirTest, LinksOfTheSysopAreFollowedAndNoOthers) {
    write("real.sys", "2\n5\n0\nB\n1\nA B\n");
    std::filesystem::create_symlink(dir_ / "real.sys", dir_ / "DOOR32.SYS");
    DropFile drop;
    ASSERT_TRUE(read_drop_file(dir_ / "DOOR32.SYS", &drop, &error_)) << error_;
    EXPECT_EQ(drop.real_name, "A B");
    // The link of the test's own user has been checked by now; without root the rest is reported
    // as skipped.
    if (geteuid() != 0) {
        GTEST_SKIP() << "a link of another user can be made only as root";
    }
    // lchown changes the owner of the link itself, where chown would change its target. The target
    // stays with the test's user, so the refusal can come from the link's owner alone.
    ASSERT_EQ(lchown((dir_ / "DOOR32.SYS").c_str(), 54321, 54321), 0);
    EXPECT_FALSE(read_drop_file(dir_ / "DOOR32.SYS", &drop, &error_));
    EXPECT_NE(error_.find("symbolic link"), std::string::npos) << error_;
}

} // namespace

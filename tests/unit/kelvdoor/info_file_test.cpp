// INFO.<node> as the launcher writes it: each line from the drop file, and what
// it keeps from the node's earlier file when that was the same warrior's.
#include "kelvdoor/info_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "unit/platform/temp_dir.h"

using namespace kelvora::kelvdoor;

namespace {

// Builds a caller as the drop file parser would deliver it and checks the fourteen lines that
// info_lines makes of it. The function takes the caller, the warrior's number and, where there is
// one, the node's earlier file. Values in the drop file come first, then those of an earlier file
// whose first line has the same number, then fixed defaults. The last test takes such lines
// through the file system, where the path has to be looked up before reading or writing.
DropFile telnet_caller() {
    DropFile drop;
    drop.link = CallerLink::socket;
    drop.socket = 5;
    drop.baud = 115200;
    drop.port_digit = '1';
    drop.real_name = "Gordon Hale";
    drop.alias = "Galahad";
    drop.minutes = 45;
    drop.graphics = Graphics::ansi;
    return drop;
}

// Belongs to number 4, its first line. Its other values differ from the defaults wherever a test
// expects them to be kept, so a kept line can be told from a fresh one.
const std::vector<std::string> kEarlier = {
    "4",    "5", "RIP YES", "FAIRY YES", "12",       "Old",    "Old",
    "Name", "2", "2400",    "2400",      "INTERNAL", "Status", "CLEAN MODE ON",
};

TEST(InfoFileTest, LinesFromTheDropFile) {
    const std::vector<std::string> expected = {
        "4",    "3", "RIP NO", "FAIRY NO", "45",     "Galahad", "Gordon",
        "Hale", "1", "115200", "115200",   "FOSSIL", "",        "CLEAN MODE OFF",
    };
    EXPECT_EQ(info_lines(telnet_caller(), 4, std::nullopt), expected);
}

TEST(InfoFileTest, KeepsTheSameWarriorsLinesWhereTheDropFileSaysNothing) {
    DropFile drop = telnet_caller();
    drop.minutes.reset();
    drop.graphics.reset();
    const std::vector<std::string> kept = {
        "4",    "5", "RIP YES", "FAIRY YES", "12",       "Galahad", "Gordon",
        "Hale", "1", "115200",  "115200",    "INTERNAL", "Status",  "CLEAN MODE ON",
    };
    EXPECT_EQ(info_lines(drop, 4, kEarlier), kept);
    // The node's last caller was someone else: nothing of theirs is carried over.
    const std::vector<std::string> fresh = {
        "3",    "3", "RIP NO", "FAIRY NO", "60",     "Galahad", "Gordon",
        "Hale", "1", "115200", "115200",   "FOSSIL", "",        "CLEAN MODE OFF",
    };
    // Number 3 does not match the earlier file's "4", so the defaults apply, 60 minutes among
    // them.
    EXPECT_EQ(info_lines(drop, 3, kEarlier), fresh);
    // A short earlier file keeps what it has.
    const std::vector<std::string> short_earlier = {"4", "1", "RIP NO", "FAIRY YES"};
    const std::vector<std::string> lines = info_lines(drop, 4, short_earlier);
    EXPECT_EQ(lines[1], "1");
    EXPECT_EQ(lines[3], "FAIRY YES");
    EXPECT_EQ(lines[4], "60");
    EXPECT_EQ(lines[11], "FOSSIL");
}

TEST(InfoFileTest, GraphicsLinkAndNames) {
    const struct {
        const char* what;
        CallerLink link;
        long baud;
        std::optional<long> locked;
        Graphics graphics;
        const char* real_name;
        const char* alias;
        // Lines 2, 3, 6, 7, 8, 9, 10, 11.
        std::vector<std::string> lines;
    } cases[] = {
        {"RIP",
         CallerLink::remote,
         9600,
         std::nullopt,
         Graphics::rip,
         "A B",
         "C",
         {"5", "RIP YES", "C", "A", "B", "1", "9600", "9600"}},
        {"plain, locked port",
         CallerLink::remote,
         2400,
         38400,
         Graphics::ascii,
         "A B",
         "C",
         {"1", "RIP NO", "C", "A", "B", "1", "2400", "38400"}},
        {"a remote caller needs a rate",
         CallerLink::socket,
         0,
         std::nullopt,
         Graphics::ansi,
         "A",
         "C",
         {"3", "RIP NO", "C", "A", "", "1", "38400", "38400"}},
        {"local",
         CallerLink::local,
         0,
         std::nullopt,
         Graphics::ansi,
         "Ann Mary Smith",
         "",
         {"3", "RIP NO", "Ann Mary Smith", "Ann", "Mary Smith", "0", "0", "0"}},
        {"alias only",
         CallerLink::local,
         0,
         std::nullopt,
         Graphics::ansi,
         "",
         "Zed",
         {"3", "RIP NO", "Zed", "Zed", "", "0", "0", "0"}},
    };
    for (const auto& c : cases) {
        DropFile drop;
        drop.link = c.link;
        // Keeps the digit in step with the link, as the drop file parser does for DOOR32.SYS.
        drop.port_digit = c.link == CallerLink::local ? '0' : '1';
        drop.baud = c.baud;
        drop.locked_baud = c.locked;
        drop.graphics = c.graphics;
        drop.real_name = c.real_name;
        drop.alias = c.alias;
        const std::vector<std::string> lines = info_lines(drop, 0, std::nullopt);
        // Must stop the test on a short result, because the lines are picked by index next.
        ASSERT_EQ(lines.size(), 14u);
        const std::vector<std::string> picked = {lines[1], lines[2], lines[5], lines[6],
                                                 lines[7], lines[8], lines[9], lines[10]};
        EXPECT_EQ(picked, c.lines) << c.what;
    }
}

TEST(InfoFileTest, WrittenAndReadBackUnderTheNamesOwnCase) {
    TempDir dir;
    EXPECT_EQ(info_path(dir.path(), "2"), dir / "INFO.2");
    EXPECT_FALSE(read_info_file(info_path(dir.path(), "2")));
    std::ofstream(dir / "info.2") << "7\r\n3\r\n";
    // Asked again now that a file exists: the path has to follow the name on disk, or a second
    // file would appear beside it.
    const std::string path = info_path(dir.path(), "2");
    EXPECT_EQ(path, dir / "info.2");
    EXPECT_EQ(read_info_file(path), (std::vector<std::string>{"7", "3"}));
    ASSERT_TRUE(write_info_file(path, kEarlier));
    // The longer list has fully replaced the two lines that were there.
    EXPECT_EQ(read_info_file(path), kEarlier);
    // The directory "no" does not exist, and writing does not create it.
    EXPECT_FALSE(write_info_file(dir / "no/INFO.2", kEarlier));
}

} // namespace

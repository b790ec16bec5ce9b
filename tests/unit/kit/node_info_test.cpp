// The host's node information file: what a session takes from each line, and
// what goes back to the host when it ends.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/session/node_info.h"
#include "igm_sdk/store/record_codec.h"
#include "kelvora/kelvora.h"
#include "unit/platform/board_user.h"
#include "unit/platform/temp_dir.h"

using namespace kelvora;

namespace {

// Tests how a session reads its node information file, applies it to the session state and writes
// it back. Each test starts from the fourteen sample lines kept here, changes what it needs and
// joins them with CR LF; index 0 is a placeholder, so an index equals the line's number in the
// file. The fixture puts the text in INFO.1 inside a temporary directory, and the parsed lines go
// through apply_node_info_to_lord before WriteLordInfo. The parameterised cases run lordinfo over
// a host directory instead. State is shared through the globals lord, od_control and player, so
// every test begins with a reset.
struct Info {
    std::string lines[15] = {"",      "0",        "3",      "RIP NO",  "FAIRY NO",
                             "60",    "Lancelot", "Ann",    "Smith",   "1",
                             "19200", "0",        "FOSSIL", "Status!", "CLEAN MODE OFF"};
    std::string text() const {
        std::string out;
        for (int i = 1; i <= 14; ++i) {
            out += lines[i] + "\r\n";
        }
        return out;
    }
};

class NodeInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        od_reset_for_tests();
        od_use_memory_link();
        dir_ = temp_.path();
        // File names are appended to dir_ with no separator, here and in the helpers, so the path
        // has to end in a slash.
        std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", dir_.c_str());
        std::snprintf(doorpath, sizeof doorpath, "%s", dir_.c_str());
        // Node 1 is what makes INFO.1 the file that WriteLordInfo rewrites.
        std::snprintf(node, sizeof node, "1");
        std::memset(&lord, 0, sizeof lord);
        majorbbs = 0;
    }

    // Reads an INFO.1 holding text the way a session start does.
    NodeInfoLines read(const std::string& text) {
        // Rewrites INFO.1 on every call, so whatever a test had put there is replaced. Truncating
        // an existing file keeps its mode and owner.
        write_file("INFO.1", text);
        // Binary mode hands the carriage returns to the parser unchanged.
        FILE* file = std::fopen((dir_ + "INFO.1").c_str(), "rb");
        NodeInfoLines lines;
        read_node_info_lines(file, &lines);
        std::fclose(file);
        return lines;
    }
    void write_file(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the caller opens it.
        std::ofstream(dir_ + name, std::ios::binary) << text;
    }
    std::string read_file(const std::string& name) {
        std::ifstream in(dir_ + name, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    TempDir temp_;
    std::string dir_;
};

TEST_F(NodeInfoTest, ReadsEveryLineAndCutsOverLongOnes) {
    Info info;
    // Both names are longer than their fields: 50 characters must come back as 35 and 40 as 24.
    // The checks on later lines show that the cut-off rest is not taken for the next line.
    info.lines[6] = std::string(50, 'h');
    info.lines[7] = std::string(40, 'f');
    NodeInfoLines lines = read(info.text());
    EXPECT_EQ(lines.graphics, 3);
    EXPECT_STREQ(lines.rip, "RIP NO");
    EXPECT_EQ(lines.minutes, 60);
    EXPECT_EQ(std::strlen(lines.alias), 35u);
    EXPECT_EQ(std::strlen(lines.first_name), 24u);
    EXPECT_STREQ(lines.last_name, "Smith");
    EXPECT_EQ(lines.port_digit, '1');
    EXPECT_EQ(lines.port_rate, 19200);
    EXPECT_STREQ(lines.status_line, "Status!");
    EXPECT_TRUE(lines.has_line[14]);
}

TEST_F(NodeInfoTest, ShortFileLeavesTheRestUnread) {
    NodeInfoLines lines = read("7\n3\n");
    EXPECT_TRUE(lines.has_line[2]);
    EXPECT_FALSE(lines.has_line[3]);
    lord.account = 5;
    od_control.user_timelimit = 30;
    apply_node_info_to_lord(lines);
    EXPECT_EQ(lord.account, 7);
    EXPECT_EQ(od_control.user_timelimit, 30);
    EXPECT_FALSE(read("").has_line[1]);
}

TEST_F(NodeInfoTest, EmptyLastNameIsReadAsEmpty) {
    Info info;
    // A blank line still counts as a line. Were it skipped, the port digit 1 would move up into
    // the last name and each later value would shift with it.
    info.lines[8] = "";
    NodeInfoLines lines = read(info.text());
    EXPECT_STREQ(lines.first_name, "Ann");
    EXPECT_STREQ(lines.last_name, "");
    EXPECT_EQ(lines.port_digit, '1');
}

TEST_F(NodeInfoTest, CleanModeCanBeTurnedOnButNotOff) {
    Info info;
    // Lower case is accepted as well. The second read says OFF, yet the flag set by the first one
    // has to stay 1.
    info.lines[14] = "clean mode on";
    apply_node_info_to_lord(read(info.text()));
    EXPECT_EQ(lord.clean_mode, 1);
    info.lines[14] = "CLEAN MODE OFF";
    apply_node_info_to_lord(read(info.text()));
    EXPECT_EQ(lord.clean_mode, 1);
}

TEST_F(NodeInfoTest, WrittenBackWithTheSessionsState) {
    Info info;
    info.lines[8] = "";
    apply_node_info_to_lord(read(info.text()));
    // These values differ from what was read, so the expected text shows which lines come from the
    // session: fairy turns from NO to YES and the minutes from 60 to 42. The blank last name keeps
    // its line, and lines end in LF although the input had CR LF.
    lord.fairy = 1;
    od_control.user_ansi = true;
    od_control.user_rip = false;
    od_control.user_timelimit = 42;
    od_control.serial_method = OdSerialMethod::fossil;
    WriteLordInfo();
    EXPECT_EQ(read_file("INFO.1"), "0\n3\nRIP NO\nFAIRY YES\n42\nLancelot\nAnn\n\n1\n19200\n0\n"
                                   "FOSSIL\nStatus!\nCLEAN MODE OFF\n");
    // RIP changes two lines together: the graphics digit goes from 3 to 5 and RIP NO becomes RIP
    // YES. The ten characters compared end within that YES.
    od_control.user_rip = true;
    WriteLordInfo();
    EXPECT_EQ(read_file("INFO.1").substr(0, 10), "0\n5\nRIP YE");
}

// What the directory holds, for the files a write-back must not leave.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order; sorting lets two listings be compared as vectors.
    std::sort(names.begin(), names.end());
    return names;
}

[[noreturn]] void throw_on_exit(int errorlevel) {
    // Throwing unwinds out of the function under test, so the test process survives an exit and
    // EXPECT_THROW can catch it.
    throw std::runtime_error("od_exit " + std::to_string(errorlevel));
}

// The file the host reads back is replaced whole, never cut: its mode kept,
// nothing left beside it.
TEST_F(NodeInfoTest, WrittenBackWholeKeepingTheFilesMode) {
    Info info;
    write_file("INFO.1", info.text());
    // This name begins with INFO.1 too, so it would show a write-back that touched files by
    // prefix.
    write_file("INFO.12", "another node's\n");
    chmod((dir_ + "INFO.1").c_str(), 0640);
    apply_node_info_to_lord(read(info.text()));
    chmod((dir_ + "INFO.1").c_str(), 0640);
    WriteLordInfo();
    // The graphics line was read as 3 and goes back as 1: it follows the session's ANSI and RIP
    // flags, which this test does not set, not the digit in the file.
    EXPECT_EQ(read_file("INFO.1").substr(0, 4), "0\n1\n");
    struct stat after = {};
    ASSERT_EQ(stat((dir_ + "INFO.1").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"INFO.1", "INFO.12"}));
    EXPECT_EQ(read_file("INFO.12"), "another node's\n");
}

// What lies at the path and is not a file of its own is never written through:
// the session says so and ends with errorlevel 1, everything as it was.
TEST_F(NodeInfoTest, WriteBackRefusesWhatIsNoFile) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path, const std::string& dir);
        const char* cause;
    };
    const Case cases[] = {
        {"symbolic link",
         [](const std::string& path, const std::string& dir) {
             std::ofstream(dir + "TARGET") << "outside\n";
             ASSERT_EQ(symlink((dir + "TARGET").c_str(), path.c_str()), 0);
         },
         "it is a symbolic link"},
        {"directory",
         [](const std::string& path, const std::string&) {
             ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
         },
         "Is a directory"},
        {"FIFO",
         [](const std::string& path, const std::string&) {
             ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
         },
         "Invalid argument"},
    };
    od_set_exit_hook(throw_on_exit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ + "INFO.1";
        // Clears what the previous case left. Removing a symbolic link leaves its target, so
        // TARGET stays for the check after the loop and is part of the later listings.
        std::filesystem::remove_all(path);
        c.make(path, dir_);
        // Listed before the log file is created; the log is deleted again before the comparison,
        // so any other difference is something the write-back left.
        const std::vector<std::string> before = names_in(dir_);
        std::snprintf(od_control.logfile_name, sizeof od_control.logfile_name, "%s",
                      (dir_ + "KELV001.LOG").c_str());
        od_control.log_support = true;
        EXPECT_THROW(WriteLordInfo(), std::runtime_error);
        const std::string log = read_file("KELV001.LOG");
        EXPECT_NE(log.find("Error opening the INFO.[NODE] file for update"), std::string::npos)
            << log;
        EXPECT_NE(log.find("ERROR Opening: " + path + ": " + c.cause), std::string::npos) << log;
        std::filesystem::remove(dir_ + "KELV001.LOG");
        EXPECT_EQ(names_in(dir_), before);
    }
    EXPECT_EQ(read_file("TARGET"), "outside\n");
    // The hook is global and would otherwise still throw in later tests.
    od_set_exit_hook(nullptr);
}

// As the board's own user, whom the host's files may not belong to.
TEST_F(NodeInfoTest, WriteBackAsTheBoardsUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the files to another user than the session's";
    }
    struct Case {
        const char* name;
        bool file_is_the_board_users;
        mode_t file_mode;
        mode_t dir_mode;
        int errorlevel;
        bool rewritten;
    };
    const Case cases[] = {
        // Replaced, it would no longer be root's: rewritten in place.
        {"another user's file the board may write", false, 0666, 0777, 0, true},
        {"a file the board may not write", false, 0644, 0777, 1, false},
        {"the board's file in a directory it may not write", true, 0644, 0755, 0, true},
    };
    const BoardUser user = board_user();
    const std::string path = dir_ + "INFO.1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("INFO.1", "old\n");
        ASSERT_EQ(chown(path.c_str(), c.file_is_the_board_users ? user.uid : 0,
                        c.file_is_the_board_users ? user.gid : 0),
                  0);
        // Set explicitly, since the mode of a newly created file depends on the umask.
        ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0);
        ASSERT_EQ(chmod(dir_.c_str(), c.dir_mode), 0);
        // Giving up root cannot be undone, so it happens in a child while the parent keeps the
        // rights to check and prepare the next case.
        const pid_t child = fork();
        if (child == 0) {
            // Without a hook the exit really ends the child, and its errorlevel becomes the status
            // the parent reads.
            od_set_exit_hook(nullptr);
            od_control.log_support = false;
            if (!become_board_user()) {
                // 99 keeps a failed change of user apart from errorlevel 1, which one case
                // expects.
                _exit(99);
            }
            WriteLordInfo();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.errorlevel);
        EXPECT_EQ(read_file("INFO.1") != "old\n", c.rewritten);
        struct stat after = {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, c.file_is_the_board_users ? user.uid : 0u);
        EXPECT_EQ(after.st_mode & 07777, c.file_mode);
        EXPECT_EQ(names_in(dir_), std::vector<std::string>{"INFO.1"});
    }
    // Takes back the mode the last case set, leaving the directory to its owner alone.
    chmod(dir_.c_str(), 0700);
}

// A session start over a whole host directory: what reaches the toolkit.
struct StartCase {
    const char* name;
    const char* graphics;
    const char* rip;
    char port_digit;
    // The expected baud depends on these rates together with the port digit and major_bbs. A
    // locked 38400 wins over a port rate of 2400, and port 0 gives 0 whatever the rate. With a
    // port rate of 0, a locked 19200 counts only when major_bbs is 1.
    const char* port_rate;
    const char* locked_rate;
    uint8_t major_bbs;
    long baud;
    bool ansi, rip_on;
    const char* written_graphics;
    const char* written_rip;
};

class SessionStartTest : public NodeInfoTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SessionStartTest, NodeInformationReachesTheToolkit) {
    const StartCase& c = GetParam();
    PlayerRecord rec = {};
    // The colour code in front of the name has to be gone from plain_name after the start.
    std::snprintf(rec.name, sizeof rec.name, "`2Ann");
    std::snprintf(rec.real_name, sizeof rec.real_name, "Ann Smith");
    uint8_t bytes[kHostRecordSize];
    encode_host_record(rec, bytes);
    write_file("PLAYER.DAT", std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    Info info;
    info.lines[2] = c.graphics;
    info.lines[3] = c.rip;
    info.lines[9] = std::string(1, c.port_digit);
    info.lines[10] = c.port_rate;
    info.lines[11] = c.locked_rate;
    write_file("INFO.1", info.text());
    majorbbs = c.major_bbs;
    // Cleared first, so a flag found set afterwards came from the node information.
    od_control.user_ansi = od_control.user_rip = false;

    lordinfo();
    EXPECT_EQ(od_control.baud, c.baud) << c.name;
    EXPECT_EQ(od_control.user_ansi, c.ansi) << c.name;
    EXPECT_EQ(od_control.user_rip, c.rip_on) << c.name;
    EXPECT_STREQ(od_control.user_name, "Ann Smith");
    EXPECT_STREQ(player.plain_name, "Ann");
    EXPECT_EQ(read_lord, 1);
    EXPECT_EQ(read_file("ZUL_IGMS.1").size(), 63u);

    // Writing straight after the start shows that the graphics and RIP lines survive the round
    // trip, except that "rip yes" with graphics 1 goes back as RIP YES with 5.
    WriteLordInfo();
    std::istringstream written(read_file("INFO.1"));
    std::string line1, line2, line3;
    std::getline(written, line1);
    std::getline(written, line2);
    std::getline(written, line3);
    EXPECT_EQ(line2, c.written_graphics) << c.name;
    EXPECT_EQ(line3, c.written_rip) << c.name;
}

// The name of each row becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionStartTest,
    ::testing::Values(
        StartCase{"Remote", "3", "RIP NO", '1', "19200", "0", 0, 19200, true, false, "3", "RIP NO"},
        StartCase{"LockedRate", "3", "RIP NO", '2', "2400", "38400", 0, 38400, true, false, "3",
                  "RIP NO"},
        StartCase{"PortZeroIsLocal", "3", "RIP NO", '0', "19200", "0", 0, 0, true, false, "3",
                  "RIP NO"},
        StartCase{"MajorBbsLocked", "1", "RIP NO", '1', "0", "19200", 1, 19200, false, false, "1",
                  "RIP NO"},
        StartCase{"NotMajorBbs", "1", "RIP NO", '1', "0", "19200", 0, 0, false, false, "1",
                  "RIP NO"},
        StartCase{"RipYes", "1", "rip yes", '1', "0", "0", 0, 0, true, true, "5", "RIP YES"}),
    [](const ::testing::TestParamInfo<StartCase>& test_case) { return test_case.param.name; });

} // namespace

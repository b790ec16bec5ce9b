// Path rules: trailing separators, host files found whatever their letter case,
// node texts fit for file names, and the program's own directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include "platform/paths.h"
#include "temp_dir.h"

namespace {

// Checks the path helpers on plain strings and against real files in a temporary directory. The
// HostFiles tests create files with touch and compare the full path find_host_file returns, both
// for a match and for a name still to be created. Two tests depend on the working directory, which
// belongs to the whole process, so the one that changes it also puts it back.
TEST(Paths, TrailingSeparatorIsAddedOnce) {
    EXPECT_EQ(with_trailing_separator(""), "");
    EXPECT_EQ(with_trailing_separator("lord"), "lord/");
    EXPECT_EQ(with_trailing_separator("lord/"), "lord/");
    EXPECT_EQ(with_trailing_separator("/"), "/");
}

TEST(Paths, NodeTextIsOneToNineThousandNineHundredNinetyNine) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"1", true},   {"9", true},   {"42", true},  {"9999", true},   {nullptr, false},
        {"", false},   {"0", false},  {"07", false}, {"10000", false}, {"-1", false},
        {"+1", false}, {"1a", false}, {" 1", false}, {"1 ", false},
    };
    for (const auto& c : cases) {
        // The table has a null row, and a null pointer must not reach the stream.
        EXPECT_EQ(is_valid_node_text(c.text), c.valid) << (c.text ? c.text : "(null)");
    }
}

class HostFiles : public ::testing::Test {
  protected:
    // The temporary stream closes at the end of the statement, so the file exists once touch
    // returns.
    void touch(const std::string& name) { std::ofstream(dir_ / name) << name; }
    TempDir dir_;
};

TEST_F(HostFiles, FoundWhateverTheirCase) {
    touch("player.dat");
    touch("Info.1");
    EXPECT_EQ(find_host_file(dir_.path(), "PLAYER.DAT"), dir_ / "player.dat");
    EXPECT_EQ(find_host_file(dir_.path(), "INFO.1"), dir_ / "Info.1");
}

// Needs a file system that tells letter case apart; otherwise both touches would hit one file.
TEST_F(HostFiles, ExactNameWinsOverAnotherCase) {
    touch("player.dat");
    touch("PLAYER.DAT");
    EXPECT_EQ(find_host_file(dir_.path(), "PLAYER.DAT"), dir_ / "PLAYER.DAT");
}

TEST_F(HostFiles, MissingFileKeepsTheNameToCreate) {
    // INFO.10 starts with INFO.1, so a prefix match would wrongly find it.
    touch("INFO.10");
    EXPECT_EQ(find_host_file(dir_.path(), "INFO.1"), dir_ / "INFO.1");
    EXPECT_EQ(find_host_file(dir_ / "nowhere/", "INFO.1"), dir_ / "nowhere/INFO.1");
}

TEST_F(HostFiles, EmptyDirectoryIsTheCurrentOne) {
    touch("node1.dat");
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    const std::string found = find_host_file("", "NODE1.DAT");
    // Restored before the result is checked, so a mismatch cannot leave later tests in the
    // temporary directory.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(found, "node1.dat");
}

TEST(ProgramDirectory, DirectoryOfTheProgramFile) {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = with_trailing_separator(cwd);
    EXPECT_EQ(program_directory("/opt/bbs/doors/kelvora/kelvora"), "/opt/bbs/doors/kelvora/");
    EXPECT_EQ(program_directory("./kelvora"), here);
    EXPECT_EQ(program_directory("doors/kelvora"), here + "doors/");

    // Started through PATH: the file the kernel ran, which is this test program.
    char exe[PATH_MAX] = {};
    // readlink writes no terminator; the zeroed array and the spare byte supply it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string exe_path(exe);
    EXPECT_EQ(program_directory("kelvora"), exe_path.substr(0, exe_path.rfind('/') + 1));
}

} // namespace

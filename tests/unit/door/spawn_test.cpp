// Child programs: started without a shell from a command line split on blanks,
// reported as failed when they cannot start, run on the caller's connection with
// the terminal handed over and taken back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

#include "door/door_internal.h"
#include "input_fixture.h"
#include "unit/platform/temp_dir.h"

namespace {

class Spawn : public InputTest {};

struct SpawnCase {
    const char* command_line;
    bool started;
};

class SpawnTable : public Spawn, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(SpawnTable, ReportsWhetherTheChildRan) {
    EXPECT_EQ(od_spawn(GetParam().command_line), GetParam().started) << GetParam().command_line;
}

const SpawnCase kSpawns[] = {
    {"/bin/true", true},
    {"/bin/false", true},      // it ran; its errorlevel is its own business
    {"  /bin/true  x ", true}, // blanks around the words
    {"/no/such/program", false},
    {"true", false},                  // no search of PATH: execv takes the name as a path
    {"/bin/true; /bin/false", false}, // no shell: "/bin/true;" is the program's name
    {"", false},
    {" \t ", false},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, SpawnTable, ::testing::ValuesIn(kSpawns));

TEST_F(Spawn, WordsBecomeArgumentsWithoutAShell) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kelvora_spawn_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string command =
        "/usr/bin/touch " + (dir / "one").string() + " \t  " + (dir / "*").string();
    EXPECT_TRUE(od_spawn(command.c_str()));
    EXPECT_TRUE(std::filesystem::exists(dir / "one"));
    EXPECT_TRUE(std::filesystem::exists(dir / "*")); // no shell expanded it
    std::filesystem::remove_all(dir);
}

// The caller hangs up, or the sysop ends the session, while a child runs: the
// child is told too, and the parent, once it has ended, leaves through the kernel.
TEST_F(Spawn, SignalWhileTheChildRunsReachesItAndThenTheSession) {
    const std::pair<int, int> cases[] = {
        {SIGHUP, OD_ERRORLEVEL_CARRIER},
        {SIGTERM, OD_ERRORLEVEL_TERMINATED},
    };
    for (const auto& [signal_number, errorlevel] : cases) {
        od_reset_for_tests();
        od_set_exit_hook(throw_on_exit);
        od_use_memory_link();
        od_init();
        const pid_t parent = getpid();
        std::thread sender([parent, signal_number = signal_number] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            kill(parent, signal_number);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(od_spawn("/bin/sleep 30"));
        sender.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
            << "the child was not told";
        EXPECT_EQ(exit_level([] { od_kernel(); }), errorlevel) << signal_number;
    }
}

// A link whose connection is a pipe, counting how the terminal is handed over.
class PipeLink : public Link {
  public:
    explicit PipeLink(int output) : output_(output) {}
    int read(unsigned char*, int, int) override { return 0; }
    void write(const unsigned char*, size_t) override {}
    bool carrier() const override { return true; }
    void drop() override {}
    void suspend() override { log_ += "suspend "; }
    void resume() override { log_ += "resume "; }
    int child_output_fd() const override { return output_; }
    static inline std::string log_;

  private:
    int output_;
};

TEST_F(Spawn, ChildRunsOnTheCallersConnection) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    PipeLink::log_.clear();
    door_install_link(std::make_unique<PipeLink>(pipe_ends[1]));
    EXPECT_TRUE(od_spawn("/bin/echo hello from the child"));
    close(pipe_ends[1]);
    char text[64] = {};
    const ssize_t got = read(pipe_ends[0], text, sizeof text - 1);
    close(pipe_ends[0]);
    EXPECT_EQ(std::string(text, got > 0 ? static_cast<size_t>(got) : 0), "hello from the child\n");
    EXPECT_EQ(PipeLink::log_, "suspend resume ");
}

// A caller still behind with the screen before the journey gets it all before
// the child's first words.
class SlowReaderLink : public PipeLink {
  public:
    SlowReaderLink() : PipeLink(-1) {}
    size_t backlog() const override { return left_; }
    void drain(int) override {
        log_ += "drain ";
        --left_;
    }

  private:
    size_t left_ = 2;
};

TEST_F(Spawn, WhatWaitsForTheCallerGoesOutBeforeTheChildStarts) {
    PipeLink::log_.clear();
    door_install_link(std::make_unique<SlowReaderLink>());
    EXPECT_TRUE(od_spawn("/bin/true"));
    EXPECT_EQ(PipeLink::log_, "drain drain suspend resume ");
}

TEST_F(Spawn, TerminalIsTakenBackWhenTheChildCannotStart) {
    TempDir dir;
    const std::string program = dir / "not-executable";
    std::ofstream(program) << "nothing to run\n";
    ASSERT_EQ(chmod(program.c_str(), 0644), 0);
    PipeLink::log_.clear();
    door_install_link(std::make_unique<PipeLink>(-1));
    EXPECT_FALSE(od_spawn(program.c_str()));
    EXPECT_EQ(PipeLink::log_, "suspend resume ");
}

// The sibling modules lie where other users of the board may write: a program
// another user could have put or changed there is not run, and the log says why.
TEST_F(Spawn, RunsOnlyAProgramNoOtherUserCouldHavePutThere) {
    TempDir dir;
    const std::string script = dir / "THESSA.EXE";
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    std::filesystem::create_symlink(script, dir / "LINKED.EXE");
    std::filesystem::create_symlink(script, dir / "FOREIGN.EXE");
    const bool root = geteuid() == 0;
    const std::string log = dir / "KELV001.LOG";
    std::snprintf(od_control.logfile_name, sizeof od_control.logfile_name, "%s", log.c_str());
    od_control.log_support = true;
    const auto last_log_line = [&log] {
        std::ifstream file(log);
        std::string line;
        std::string last;
        while (std::getline(file, line)) {
            last = line;
        }
        return last;
    };
    const struct {
        const char* what;
        mode_t mode;
        const char* name;
        bool foreign_owner;
        bool runs;
        const char* why;
    } cases[] = {
        {"the user's own program", 0755, "THESSA.EXE", false, true, ""},
        {"through the user's own link", 0755, "LINKED.EXE", false, true, ""},
        {"its group may write it", 0775, "THESSA.EXE", false, false, "others than its owner"},
        {"anyone may write it", 0757, "THESSA.EXE", false, false, "others than its owner"},
        {"another user's program", 0755, "THESSA.EXE", true, false, "belongs to user 54321"},
        {"another user's link", 0755, "FOREIGN.EXE", true, false, "symbolic link"},
    };
    for (const auto& c : cases) {
        if (c.foreign_owner && !root) {
            continue; // only root can give a file away
        }
        ASSERT_EQ(chmod(script.c_str(), c.mode), 0);
        const std::string path = dir / c.name;
        const uid_t owner = c.foreign_owner ? 54321 : geteuid();
        ASSERT_EQ(lchown(std::string(c.name) == "FOREIGN.EXE" ? path.c_str() : script.c_str(),
                         owner, static_cast<gid_t>(-1)),
                  0);
        EXPECT_EQ(od_spawn(path.c_str()), c.runs) << c.what;
        if (!c.runs) {
            const std::string line = last_log_line();
            EXPECT_NE(line.find(path + " is not run: "), std::string::npos) << c.what;
            EXPECT_NE(line.find(c.why), std::string::npos) << c.what << ": " << line;
        }
        ASSERT_EQ(lchown(script.c_str(), geteuid(), static_cast<gid_t>(-1)), 0);
    }
}

} // namespace

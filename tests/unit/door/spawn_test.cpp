// Child programs: started without a shell from a command line split on blanks,
// reported as failed when they cannot start, run on the caller's connection with
// the terminal handed over and taken back.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

#include "door/door_internal.h"
#include "input_fixture.h"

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
    PipeLink::log_.clear();
    door_install_link(std::make_unique<PipeLink>(-1));
    EXPECT_FALSE(od_spawn("/no/such/program"));
    EXPECT_EQ(PipeLink::log_, "suspend resume ");
}

} // namespace

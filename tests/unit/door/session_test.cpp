// The session's start and end: the configuration read by od_init (and its failure),
// the before-exit function run exactly once whatever happens inside it, the output
// flushed on the way out, and the log.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "input_fixture.h"

namespace {

// Gives each test its own scratch directory for configuration and log files, on top of the
// in-memory link of InputTest. Tests fill od_control first and then call od_init(), which acts on
// those settings; exit_level() runs a piece of code and hands back the errorlevel it ended with.
// The static helpers read the log back and check it line by line.
class Session : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() /
               ("kelvora_session_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name of a parameterised test holds a slash, as in IsLoggedOnce/Quit, so the path can
        // be two levels deep and both have to be made.
        std::filesystem::create_directories(dir_);
        // Static, so a count left by an earlier test in the same process would carry over without
        // this.
        g_runs = 0;
    }
    void TearDown() override {
        InputTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    static std::string read_file(const std::string& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::vector<std::string> split_lines(const std::string& text) {
        std::vector<std::string> lines;
        std::stringstream in(text);
        // getline keeps an empty line but adds none after the last newline: "\na\n" gives "" and
        // "a". The line counts in the log tests rest on this.
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // "> HH:MM:SS  text"
    static bool timed_line(const std::string& line, const std::string& text) {
        // The prefix is 12 characters: "> ", eight for the time and two spaces. The length is
        // compared first, so the fixed positions used below exist in the line.
        if (line.size() != 12 + text.size() || line.compare(0, 2, "> ") != 0 ||
            line.compare(10, 2, "  ") != 0 || line.compare(12, std::string::npos, text) != 0) {
            return false;
        }
        const int hour = std::stoi(line.substr(2, 2));
        const int minute = std::stoi(line.substr(5, 2));
        const int second = std::stoi(line.substr(8, 2));
        // With the hour at 2, the minute at 5 and the second at 8, the colons fall at 4 and 7. A
        // second of 60 is let through, since a clock may report a leap second.
        return line[4] == ':' && line[7] == ':' && hour < 24 && minute < 60 && second < 61;
    }
    std::filesystem::path dir_;

  public:
    // Static because the before_exit functions capture nothing and so cannot reach the fixture
    // object.
    static inline int g_runs = 0;
};

TEST_F(Session, BeforeExitRunsOnceWhenItExitsAgain) {
    od_control.before_exit = [] {
        ++Session::g_runs;
        // Exits again from within the exit path. The function must not be entered a second time,
        // and the inner level 7 replaces the 0 that the outer call asked for.
        od_exit(7, false); // e.g. an error while writing the record back
    };
    od_init();
    EXPECT_EQ(exit_level([] { od_exit(0, false); }), 7);
    EXPECT_EQ(g_runs, 1);
    // A later way out (a second signal) still does not run it again.
    EXPECT_EQ(exit_level([] { od_exit(OD_ERRORLEVEL_CARRIER, false); }), OD_ERRORLEVEL_CARRIER);
    EXPECT_EQ(g_runs, 1);
}

TEST_F(Session, SignalInsideBeforeExitDoesNotCutItShort) {
    od_control.before_exit = [] {
        ++Session::g_runs;
        // Either signal followed by od_kernel() would normally end the session with its own
        // errorlevel. Here od_kernel() has to return, or the text after it would never be printed
        // and the level would not stay 0.
        raise(SIGTERM);
        raise(SIGHUP);
        od_kernel(); // the exit path is running: nothing starts it again
        od_printf("record written");
    };
    od_init();
    EXPECT_EQ(exit_level([] { od_exit(0, false); }), 0);
    EXPECT_EQ(g_runs, 1);
    EXPECT_NE(memory_link_take_output().find("record written"), std::string::npos);
}

TEST_F(Session, KeyWaitInsideBeforeExitAfterHangUpReturns) {
    od_control.before_exit = [] {
        ++Session::g_runs;
        // With the carrier gone no key can ever come, so a waiting read must return 0 instead of
        // blocking the way out for good.
        EXPECT_EQ(od_get_key(true), 0);
        char answer[8];
        // Seven characters and the terminator just fill the eight bytes. With the line gone the
        // answer comes back as an empty string.
        od_input_str(answer, 7, 32, 127);
        EXPECT_STREQ(answer, "");
    };
    od_init();
    memory_link_hang_up();
    EXPECT_EQ(exit_level([] { od_get_key(true); }), OD_ERRORLEVEL_CARRIER);
    EXPECT_EQ(g_runs, 1);
}

TEST_F(Session, ExitSendsWhatWasStillQueued) {
    od_init();
    od_printf("Goodbye");
    EXPECT_EQ(exit_level([] { od_exit(0, false); }), 0);
    // No od_kernel() ran after the printing, so the exit itself has to send the text. The match is
    // exact: nothing may follow it for a plain caller.
    EXPECT_EQ(memory_link_take_output(), "Goodbye");
}

// However it ends, an ANSI caller's visit ends with the terminal's own colours
// and a visible cursor, after whatever the way out printed; a plain caller gets no
// escape code for it.
TEST_F(Session, ExitGivesTheTerminalItsOwnColoursBack) {
    for (const bool ansi : {true, false}) {
        // SetUp ran only once for both passes, and the exit steps run once per session, so each
        // pass has to build a fresh session of its own.
        od_reset_for_tests();
        od_set_exit_hook(throw_on_exit);
        od_use_memory_link();
        od_control.user_ansi = ansi;
        od_control.before_exit = [] { od_printf("`bright red flashing`Farewell"); };
        od_init();
        od_printf("`green on blue`Menu");
        memory_link_hang_up(); // a key wait finds the line gone: the kernel's way out
        EXPECT_EQ(exit_level([] { od_get_key(true); }), OD_ERRORLEVEL_CARRIER);
        EXPECT_EQ(exit_level([] { od_exit(0, false); }), 0); // a second way out adds nothing
        const std::string out = memory_link_take_output();
        if (ansi) {
            // ESC[0m resets the colours and ESC[?25h shows the cursor. As "Farewell" must stand
            // directly before them at the very end, a second copy sent by the second exit would
            // fail the check too.
            const std::string reset = "Farewell\x1b[0m\x1b[?25h";
            ASSERT_GE(out.size(), reset.size()) << out;
            EXPECT_EQ(out.substr(out.size() - reset.size()), reset);
        } else {
            // The colour codes between backticks vanish for a plain caller, leaving just the two
            // words.
            EXPECT_EQ(out, "MenuFarewell");
        }
    }
}

TEST_F(Session, InitReadsTheConfigurationFile) {
    // The temporary stream is closed at the end of this statement, so the whole file is written
    // before od_init() reads it.
    std::ofstream(path("KELVORA.CFG")) << "SysopName Ann\nInactivityTimeout 45\nNodes 4\n";
    static int lines = 0;
    // The initialiser of a static runs only once, so a repeated run of the test in one process
    // needs this reset.
    lines = 0;
    std::snprintf(od_control.config_file, sizeof od_control.config_file, "%s",
                  path("KELVORA.CFG").c_str());
    od_control.config_support = true;
    od_control.config_function = [](char*, char*) { ++lines; };
    od_init();
    // The callback is given all three lines, also the two whose values od_init() stores in
    // od_control itself.
    EXPECT_EQ(lines, 3);
    EXPECT_STREQ(od_control.sysop_name, "Ann");
    EXPECT_EQ(od_control.inactivity_timeout, 45);
}

TEST_F(Session, UnreadableConfigurationEndsTheStart) {
    std::snprintf(od_control.config_file, sizeof od_control.config_file, "%s",
                  path("MISSING.CFG").c_str());
    od_control.config_support = true;
    od_control.before_exit = [] { ++Session::g_runs; };
    ::testing::internal::CaptureStderr();
    // The missing file makes od_init() exit instead of return. The captured text is fetched before
    // any check, so that a failure message is not swallowed by the capture.
    const int level = exit_level([] { od_init(); });
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(level, 1);
    EXPECT_EQ(error, "Unable to access configuration file.\n");
    EXPECT_EQ(g_runs, 0); // the session never began
}

TEST_F(Session, ConfigurationIgnoredWithoutSupport) {
    std::snprintf(od_control.config_file, sizeof od_control.config_file, "%s",
                  path("MISSING.CFG").c_str());
    od_control.config_support = false;
    // The same missing file as in the test above, but without config_support it is not an error
    // and od_init() returns.
    od_init();
    EXPECT_EQ(od_control.od_error, ERR_NONE);
}

TEST_F(Session, LogHasAHeaderAndTimedLines) {
    std::snprintf(od_control.logfile_name, sizeof od_control.logfile_name, "%s",
                  path("KELV003.LOG").c_str());
    std::snprintf(od_control.program_name, sizeof od_control.program_name, "Test Door");
    od_control.log_support = true;
    od_init();
    EXPECT_TRUE(od_log_write("ERROR Opening: ACTION.3"));
    EXPECT_TRUE(od_log_write("second"));
    const std::string log = read_file(path("KELV003.LOG"));
    const std::vector<std::string> lines = split_lines(log);
    // An empty line, the header and the two entries.
    ASSERT_EQ(lines.size(), 4u) << log;
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].rfind("----------  ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("Test Door"), std::string::npos) << lines[1];
    EXPECT_TRUE(timed_line(lines[2], "ERROR Opening: ACTION.3")) << lines[2];
    EXPECT_TRUE(timed_line(lines[3], "second")) << lines[3];
}

// Every way a session ends leaves one line in the log saying which it was.
struct EndingCase {
    const char* name;
    // A plain function pointer, so an ending can capture nothing and works through globals alone.
    void (*end)(); // from a session started with 60 minutes and a 20 s inactivity time-out
    const char* logged;
};

class SessionEnding : public Session, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(SessionEnding, IsLoggedOnce) {
    std::snprintf(od_control.logfile_name, sizeof od_control.logfile_name, "%s",
                  path("KELV004.LOG").c_str());
    od_control.log_support = true;
    od_control.user_timelimit = 60;
    od_control.inactivity_timeout = 20;
    // What the exit function logs comes before the line on how it all ended.
    od_control.before_exit = [] { od_log_write("record written"); };
    g_test_step = 0;
    od_init();
    // The level is not compared here, because the expected log text already contains it.
    exit_level(GetParam().end);
    const std::vector<std::string> lines = split_lines(read_file(path("KELV004.LOG")));
    // An empty line, the header, the exit function's entry and one closing line; an ending logged
    // twice would make five.
    ASSERT_EQ(lines.size(), 4u) << GetParam().name;
    EXPECT_TRUE(timed_line(lines[2], "record written")) << lines[2];
    EXPECT_TRUE(timed_line(lines[3], GetParam().logged)) << lines[3];
}

// Several endings share errorlevel 1, so only the wording tells a program error, a lost line and a
// hang-up signal apart.
const EndingCase kEndings[] = {
    {"Quit", [] { od_exit(0, false); }, "Session ended: the caller quit (errorlevel 0)"},
    {"SysopsOwnRun",
     [] {
         // The call is the same as in Quit; local_mode alone changes the wording.
         od_control.local_mode = true;
         od_exit(0, false);
     },
     "Session ended: the sysop's own run ended (errorlevel 0)"},
    {"ProgramError", [] { od_exit(1, false); },
     "Session ended: ended by the program (errorlevel 1)"},
    {"EndOfInput",
     [] {
         memory_link_hang_up();
         od_kernel();
     },
     "Session ended: carrier lost (errorlevel 1)"},
    {"HangUp",
     [] {
         raise(SIGHUP);
         od_kernel();
     },
     "Session ended: carrier lost (hang-up) (errorlevel 1)"},
    {"Sysop",
     [] {
         raise(SIGTERM);
         od_kernel();
     },
     "Session ended: ended by the sysop (SIGTERM) (errorlevel 2)"},
    {"TimeLimit",
     [] {
         // 60 times 60000 ms is exactly the 60 minutes allowed. The jump also passes the 20 second
         // inactivity limit, so the time limit must be the reason reported when both are due.
         g_test_now += 60 * 60000;
         od_kernel();
     },
     "Session ended: time limit used up (errorlevel 3)"},
    {"Inactivity",
     [] {
         // Exactly 20 seconds: the time-out is due on reaching the limit, not only beyond it.
         g_test_now += 20000;
         od_kernel();
     },
     "Session ended: no key for 20 seconds (errorlevel 4)"},
    {"NotReading",
     [] {
         memory_link_stall(true);
         od_printf("unread");
         od_kernel();
         // A key each second keeps the caller from counting as idle, while "unread" stays in the
         // backlog. The last pass brings the wait to 20 seconds.
         for (int second = 1; second <= 20; ++second) {
             g_test_now += 1000;
             memory_link_type("k"); // typing, but never reading
             od_kernel();
         }
     },
     "Session ended: the caller read nothing for 20 seconds (errorlevel 4)"},
};

INSTANTIATE_TEST_SUITE_P(Ways, SessionEnding, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<EndingCase>& test_case) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return test_case.param.name;
                         });

// The exit function ends the process itself (a file it could not write): the
// log's last line, written once, tells the errorlevel the process ends with.
TEST_F(Session, ExitFromInsideTheExitFunctionIsTheErrorlevelLogged) {
    std::snprintf(od_control.logfile_name, sizeof od_control.logfile_name, "%s",
                  path("KELV004.LOG").c_str());
    od_control.log_support = true;
    od_control.before_exit = [] {
        od_log_write("Error opening the INFO.[NODE] file for update");
        od_exit(1, false);
    };
    od_init();
    EXPECT_EQ(exit_level([] { od_exit(0, false); }), 1);
    const std::vector<std::string> lines = split_lines(read_file(path("KELV004.LOG")));
    // Besides the empty line and the header, just the error and one closing line. That line keeps
    // the first reason, the caller quitting, but gives level 1 from the inner exit instead of the
    // 0 first asked for.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(timed_line(lines[3], "Session ended: the caller quit, then the exit steps "
                                     "failed (errorlevel 1)"))
        << lines[3];
}

TEST_F(Session, LogIsAppendedToAcrossSessions) {
    std::ofstream(path("KELV001.LOG")) << "earlier session\n";
    std::snprintf(od_control.logfile_name, sizeof od_control.logfile_name, "%s",
                  path("KELV001.LOG").c_str());
    od_control.log_support = true;
    od_init();
    od_log_write("now");
    const std::string log = read_file(path("KELV001.LOG"));
    // Finding the text at position 0 shows that the old content is still at the start.
    EXPECT_EQ(log.rfind("earlier session\n", 0), 0u) << log;
    EXPECT_NE(log.find("  now\n"), std::string::npos) << log;
}

TEST_F(Session, NoLogWhenTurnedOff) {
    const std::string log = path("KELV002.LOG");
    std::snprintf(od_control.logfile_name, sizeof od_control.logfile_name, "%s", log.c_str());
    od_control.log_support = true;
    // Overrides log_support, which is on in this first half; the second half leaves log_support
    // off instead.
    od_control.logging_disabled = true;
    od_init();
    EXPECT_FALSE(od_log_write("nothing"));

    od_reset_for_tests();
    std::snprintf(od_control.logfile_name, sizeof od_control.logfile_name, "%s", log.c_str());
    od_control.log_support = false;
    EXPECT_FALSE(od_log_write("nothing"));
    // Checked once after both halves: neither od_init() nor the refused writes may even create the
    // file.
    EXPECT_FALSE(std::filesystem::exists(log));
}

} // namespace

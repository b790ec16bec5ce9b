// A remote caller whose line drops, wherever the visit stands: at the realm menu,
// typing a chat line, at a target prompt, in the pop-up menu, at a pause, in the
// telegram editor, napping in the arena, at the terminal test, or away in a
// sibling module. However the line goes (a hang-up signal, the terminal closed,
// the client's connection reset), the visit ends through its way out: the record
// written with the caller off line, the node's files gone, and the departure told
// to the caller on the other node.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/od.h"
#include "igm_sdk/store/record_codec.h"
#include "pty_session.h"
#include "realm_fixture.h"
#include "socket_visit.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
constexpr const char* kPause = "< Press any key to continue >";
constexpr const char* kDeparture = "Sir Galahad has departed";
constexpr const char* kSiblingText = "The stand-in module waits.";
// A loaded machine is slow; waits end as soon as the text shows.
constexpr auto kPatience = 15s;

// The caller's side of a visit, over a terminal or a socket: what it was shown is
// read as one stream, so that a line is found even after the screen moved on.
class Caller {
  public:
    virtual ~Caller() = default;
    virtual bool started() const = 0;
    virtual void send(std::string_view keys) = 0;
    virtual void pump(std::chrono::milliseconds wait) = 0;
    virtual const std::string& raw() const = 0;
    virtual void hang_up() = 0;
    virtual std::optional<int> wait_exit(std::chrono::milliseconds timeout) = 0;

    size_t mark() {
        pump(0ms);
        return raw().size();
    }
    std::string shown(size_t from = 0) const { return shown_text(raw(), from); }
    bool wait_shown(const std::string& text, size_t from, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (shown(from).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            pump(20ms);
        }
        return true;
    }
    // Types key until expected shows: a menu drops keys typed before it asks, so a
    // key that brought no text (a colour change may still come) is typed again.
    bool press(const char* key, const std::string& expected) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const size_t from = mark();
            send(key);
            if (wait_shown(expected, from, 2s)) {
                return true;
            }
            if (shown(from).find_first_not_of(" \r\n") != std::string::npos) {
                return wait_shown(expected, from, kPatience);
            }
        }
        return false;
    }
};

class PtyCaller : public Caller {
  public:
    // hang_up_by_signal: SIGHUP to the program, as the kernel sends it when the
    // line drops; otherwise the terminal's side is closed.
    PtyCaller(const PtyOptions& options, bool hang_up_by_signal)
        : session_(options), by_signal_(hang_up_by_signal) {}
    bool started() const override { return session_.started(); }
    void send(std::string_view keys) override { session_.send(keys); }
    void pump(std::chrono::milliseconds wait) override { session_.pump(wait); }
    const std::string& raw() const override { return session_.output(); }
    void hang_up() override {
        if (by_signal_) {
            session_.kill(SIGHUP);
        } else {
            session_.hang_up();
        }
    }
    std::optional<int> wait_exit(std::chrono::milliseconds timeout) override {
        return session_.wait_exit(timeout);
    }

  private:
    PtySession session_;
    bool by_signal_;
};

class SocketCaller : public Caller {
  public:
    explicit SocketCaller(const SocketVisitOptions& options) : visit_(options) {}
    bool started() const override { return visit_.started(); }
    void send(std::string_view keys) override { visit_.send(keys); }
    void pump(std::chrono::milliseconds wait) override { visit_.pump(wait); }
    const std::string& raw() const override { return visit_.received(); }
    void hang_up() override { visit_.reset(); }
    std::optional<int> wait_exit(std::chrono::milliseconds timeout) override {
        return visit_.wait_exit(timeout, false);
    }

  private:
    SocketVisit visit_;
};

enum class Way { signal, terminal_closed, connection_reset };

const char* way_name(Way way) {
    switch (way) {
    case Way::signal:
        return "Sighup";
    case Way::terminal_closed:
        return "TerminalClosed";
    case Way::connection_reset:
        return "ConnectionReset";
    }
    return "";
}

// Where the visit stands when the line drops: how to get there from the start.
struct Place {
    const char* name;
    // The caller's terminal answers ENQ: the visit stops at the terminal test.
    bool answers_enquiry;
    std::function<void(Caller&)> reach;
};

// From the realm menu into the arena under the warrior's own name, to the point
// where the arena takes keys.
void enter_arena(Caller& caller) {
    ASSERT_TRUE(caller.press("H", kPause)) << caller.shown();
    size_t from = caller.mark();
    caller.send(" ");
    ASSERT_TRUE(
        caller.wait_shown("Enter the handle you want to use in the arena :", from, kPatience))
        << caller.shown(from);
    from = caller.mark();
    caller.send("\r");
    ASSERT_TRUE(caller.wait_shown("(In the Arena as Sir Galahad)", from, kPatience))
        << caller.shown(from);
    ASSERT_TRUE(caller.wait_shown(kPause, from, kPatience)) << caller.shown(from);
    from = caller.mark();
    caller.send(" ");
    ASSERT_TRUE(caller.wait_shown("Use /? for a menu of commands.", from, kPatience))
        << caller.shown(from);
}

// Sends keys and waits for text to show in answer.
void type_until(Caller& caller, const char* keys, const std::string& text) {
    const size_t from = caller.mark();
    caller.send(keys);
    ASSERT_TRUE(caller.wait_shown(text, from, kPatience)) << caller.shown(from);
}

const Place kPlaces[] = {
    {"RealmMenu", false, [](Caller&) {}},
    {"Pause", false, [](Caller& caller) { ASSERT_TRUE(caller.press("V", kPause)); }},
    {"TelegramEditor", false,
     [](Caller& caller) {
         ASSERT_TRUE(caller.press("T", "Send a Telegram to which node"));
         type_until(caller, "2\r", "Telegram to Node 2. Blank line to quit.");
         // The field is painted again round each key: one key, seen echoed.
         type_until(caller, "M", "M");
     }},
    {"SiblingModule", false, [](Caller& caller) { ASSERT_TRUE(caller.press("1", kSiblingText)); }},
    {"ChatLine", false,
     [](Caller& caller) {
         enter_arena(caller);
         ASSERT_FALSE(::testing::Test::HasFatalFailure());
         type_until(caller, "Hail, Row", "Hail, Row");
     }},
    {"TargetPrompt", false,
     [](Caller& caller) {
         enter_arena(caller);
         ASSERT_FALSE(::testing::Test::HasFatalFailure());
         type_until(caller, "/A", "Attack who?");
     }},
    {"PopupMenu", false,
     [](Caller& caller) {
         enter_arena(caller);
         ASSERT_FALSE(::testing::Test::HasFatalFailure());
         type_until(caller, "/?", "Arena of Warriors Command Menu");
     }},
    {"Nap", false,
     [](Caller& caller) {
         enter_arena(caller);
         ASSERT_FALSE(::testing::Test::HasFatalFailure());
         type_until(caller, "\\", "Enter the action command");
         const size_t from = caller.mark();
         caller.send("SLEEP\r");
         ASSERT_TRUE(caller.wait_shown("Zzz", from, kPatience)) << caller.shown(from);
         ASSERT_EQ(caller.shown(from).find("rested"), std::string::npos) << caller.shown(from);
     }},
    {"TerminalTest", true,
     [](Caller& caller) {
         ASSERT_TRUE(caller.wait_shown("Press any key to continue...", 0, kPatience))
             << caller.shown();
     }},
};

struct HangUpCase {
    const Place* place;
    Way way;
};

void PrintTo(const HangUpCase& test_case, std::ostream* out) {
    *out << test_case.place->name << " by " << way_name(test_case.way);
}

std::string case_name(const ::testing::TestParamInfo<HangUpCase>& info) {
    return std::string(info.param.place->name) + "By" + way_name(info.param.way);
}

std::vector<HangUpCase> all_cases() {
    std::vector<HangUpCase> cases;
    for (const Place& place : kPlaces) {
        for (Way way : {Way::signal, Way::terminal_closed, Way::connection_reset}) {
            cases.push_back({&place, way});
        }
    }
    return cases;
}

// Node 1 holds a remote caller (COM1 at 38400 baud) whom the host marked on line;
// node 2 holds a caller idling at the realm menu who sees the departure.
class RemoteCallerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(realm.ready()) << realm.setup_log();
        ASSERT_TRUE(realm.set_info_line(1, 9, "1"));
        ASSERT_TRUE(realm.set_info_line(1, 10, "38400"));
        // Few hit points of many, so that a nap in the arena lasts.
        std::optional<StoredWarrior> warrior = realm.read_warrior(0);
        ASSERT_TRUE(warrior);
        warrior->rec.on_now = 1;
        warrior->rec.hit_points = 1;
        warrior->rec.hit_max = 30000;
        ASSERT_TRUE(realm.store_warrior(0, warrior->rec));
        install_waiting_sibling();

        observer = realm.start_visit(2);
        ASSERT_TRUE(observer->wait_for(kMenuLastLine, kPatience)) << observer->screen_text();
    }

    // Thessa's Hostelry stands in as a module that runs until the caller's line
    // is gone.
    void install_waiting_sibling() {
        const std::string path = realm.door_file("THESSA.EXE");
        std::ofstream(path) << "#!/bin/sh\nprintf '" << kSiblingText
                            << "\\r\\n'\nexec cat >/dev/null\n";
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }

    std::unique_ptr<Caller> start_caller(Way way, bool answers_enquiry) {
        const std::string answerback = answers_enquiry ? "ANSWERBACK" : "";
        if (way == Way::connection_reset) {
            const PtyOptions pty = realm.visit_options(1);
            SocketVisitOptions options;
            options.argv = pty.argv;
            options.env = pty.env;
            options.cwd = pty.cwd;
            options.answerback = answerback;
            return std::make_unique<SocketCaller>(options);
        }
        PtyOptions options = realm.visit_options(1);
        options.answerback = answerback;
        return std::make_unique<PtyCaller>(options, way == Way::signal);
    }

    // The observer keeps answering the notices it is shown until the departure
    // is among them.
    bool observer_sees_departure() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (observer->wait_for(kDeparture, 1s)) {
                return true;
            }
            observer->send(" ");
        }
        return false;
    }

    RealmFixture realm{RealmOptions{8, 2, false}};
    std::unique_ptr<PtySession> observer;
};

class HangUpTest : public RemoteCallerTest, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(HangUpTest, EndsThroughTheWayOutWithTheCallerOffLine) {
    const HangUpCase& test = GetParam();
    std::unique_ptr<Caller> caller = start_caller(test.way, test.place->answers_enquiry);
    ASSERT_TRUE(caller->started());
    if (!test.place->answers_enquiry) {
        ASSERT_TRUE(caller->wait_shown(kMenuLastLine, 0, kPatience)) << caller->shown();
    }
    test.place->reach(*caller);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(path_exists(realm.door_file("ZUL_IGMS.1")));
    // Anything written from here on was written by the way out.
    const std::string written[] = {realm.lord_file("PLAYER.DAT"), realm.door_file("PLAYERS.INV"),
                                   realm.lord_file("INFO.1")};
    for (const std::string& path : written) {
        ASSERT_TRUE(realm.age(path)) << path;
    }

    caller->hang_up();
    EXPECT_EQ(caller->wait_exit(kPatience), OD_ERRORLEVEL_CARRIER) << caller->shown();
    for (const std::string& path : written) {
        EXPECT_FALSE(realm.still_aged(path)) << path << " was not written at exit";
    }
    const std::optional<StoredWarrior> warrior = realm.read_warrior(0);
    ASSERT_TRUE(warrior);
    EXPECT_EQ(warrior->rec.on_now, 0) << "the caller who dropped is still marked on line";
    EXPECT_FALSE(path_exists(realm.door_file("ZUL_IGMS.1")));
    EXPECT_FALSE(path_exists(realm.door_file("INCHAT.1")));
    EXPECT_TRUE(observer_sees_departure()) << observer->screen_text();
    EXPECT_NE(
        read_file(realm.door_file("KELV001.LOG")).value_or("").find("Session ended: carrier lost"),
        std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Places, HangUpTest, ::testing::ValuesIn(all_cases()), case_name);

// A terminal that goes away signals the whole process group, the kernel signals
// again as the line drops, and a host that passes the hang-up on (lordhost run
// does) a third time: the program hears of it several times at once and still
// leaves the way it should.
TEST_F(RemoteCallerTest, HangUpToldSeveralTimesAtOnceStillEndsThroughTheWayOut) {
    PtyOptions host = realm.visit_options(1);
    host.argv = {std::string(KELVORA_BUILD_DIR) + "/lordhost", "run", realm.lord_dir(),
                 realm.door_dir(), "1"};
    PtySession terminal(host);
    ASSERT_TRUE(terminal.wait_for(kMenuLastLine, kPatience)) << terminal.screen_text();
    ::kill(-terminal.pid(), SIGHUP); // the host simulator leads the terminal's group
    terminal.hang_up();
    EXPECT_EQ(terminal.wait_exit(kPatience), OD_ERRORLEVEL_CARRIER)
        << "lordhost reports the module's exit code";
    const std::optional<StoredWarrior> warrior = realm.read_warrior(0);
    ASSERT_TRUE(warrior);
    EXPECT_EQ(warrior->rec.on_now, 0);
    EXPECT_FALSE(path_exists(realm.door_file("ZUL_IGMS.1")));
    EXPECT_TRUE(observer_sees_departure()) << observer->screen_text();
}

// The contrast: a remote caller who quits goes back to the host, still on line.
TEST_F(RemoteCallerTest, QuitKeepsTheHostsOnLineMark) {
    std::unique_ptr<Caller> caller = start_caller(Way::terminal_closed, false);
    ASSERT_TRUE(caller->wait_shown(kMenuLastLine, 0, kPatience)) << caller->shown();
    std::optional<int> status;
    for (int attempt = 0; attempt < 3 && !status; ++attempt) {
        caller->send("Q");
        status = caller->wait_exit(3s);
    }
    EXPECT_EQ(status, 0);
    const std::optional<StoredWarrior> warrior = realm.read_warrior(0);
    ASSERT_TRUE(warrior);
    EXPECT_EQ(warrior->rec.on_now, 1);
    EXPECT_TRUE(observer_sees_departure()) << observer->screen_text();
    EXPECT_NE(read_file(realm.door_file("KELV001.LOG"))
                  .value_or("")
                  .find("Session ended: the caller quit (errorlevel 0)"),
              std::string::npos);
}

} // namespace
} // namespace kelvora::e2e

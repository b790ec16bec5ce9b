// A Linux board running kelvdoor for its callers: a DOOR32.SYS of the local
// console and of a telnet socket handed over by descriptor, a caller found by the
// real name and, on a LORD that records aliases, by the alias, a lower-case drop
// file in a node's directory or named in upper case, DOOR.SYS, a short drop file,
// the callers it refuses (no warrior, another's name as alias, a node line that
// is no node) and a drop file that cannot be read. What the launcher wrote into
// INFO.<node> is read back, while the visit runs, by the module's own
// session-start reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/session/node_info.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"
#include "unit/platform/temp_dir.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
constexpr const char* kNoWarrior =
    "You have no warrior in L.O.R.D. yet: play L.O.R.D. first, then come back here.";

// What the module's session start takes from INFO.<node>.
struct SessionInfo {
    int account;
    bool ansi;
    bool rip;
    int fairy;
    int minutes;
    std::string handle;
    std::string user_name;
    std::string first_name;
    std::string last_name;
    char port_digit;
    long port_rate;
    long locked_rate;
    long baud;
    bool fossil;
    std::string status_line;
    int clean_mode;
    std::string warrior; // the record the account names
};

bool operator==(const SessionInfo& a, const SessionInfo& b) {
    return a.account == b.account && a.ansi == b.ansi && a.rip == b.rip && a.fairy == b.fairy &&
           a.minutes == b.minutes && a.handle == b.handle && a.user_name == b.user_name &&
           a.first_name == b.first_name && a.last_name == b.last_name &&
           a.port_digit == b.port_digit && a.port_rate == b.port_rate &&
           a.locked_rate == b.locked_rate && a.baud == b.baud && a.fossil == b.fossil &&
           a.status_line == b.status_line && a.clean_mode == b.clean_mode && a.warrior == b.warrior;
}

void PrintTo(const SessionInfo& info, std::ostream* out) {
    *out << "account " << info.account << ", ansi " << info.ansi << ", rip " << info.rip
         << ", fairy " << info.fairy << ", minutes " << info.minutes << ", handle \"" << info.handle
         << "\", user \"" << info.user_name << "\" (\"" << info.first_name << "\" \""
         << info.last_name << "\"), port '" << info.port_digit << "', rates " << info.port_rate
         << "/" << info.locked_rate << ", baud " << info.baud << ", "
         << (info.fossil ? "FOSSIL" : "INTERNAL") << ", status \"" << info.status_line
         << "\", clean " << info.clean_mode << ", warrior \"" << info.warrior << "\"";
}

// Reads lord_dir's INFO.<node> with the module's own lordinfo, in this process,
// with a scratch data directory so the running visit's node files stay its own.
SessionInfo session_start_reads(const std::string& lord_dir, int node_number) {
    TempDir scratch;
    od_reset_for_tests();
    od_use_memory_link();
    std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", lord_dir.c_str());
    std::snprintf(doorpath, sizeof doorpath, "%s", scratch.path().c_str());
    std::snprintf(node, sizeof node, "%d", node_number);
    std::memset(&lord, 0, sizeof lord);
    majorbbs = 0;
    lordinfo();
    return {lord.account,
            od_control.user_ansi,
            od_control.user_rip,
            lord.fairy,
            od_control.user_timelimit,
            od_control.user_handle,
            od_control.user_name,
            lord.first_name,
            lord.last_name,
            lord.port_digit,
            lord.port_rate,
            lord.locked_rate,
            od_control.baud,
            od_control.serial_method == OdSerialMethod::fossil,
            lord.status_line,
            lord.clean_mode,
            player.plain_name};
}

// A DOOR.SYS of 52 lines, the given ones set and the rest placeholders.
std::string door_sys(const std::map<int, std::string>& given) {
    std::string text;
    for (int line = 1; line <= 52; ++line) {
        const auto at = given.find(line);
        text += (at != given.end() ? at->second : "X") + "\r\n";
    }
    return text;
}

class KelvdoorTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(realm.ready()) << realm.setup_log(); }

    std::string kelvdoor() const { return realm.door_file("kelvdoor"); }

    // Writes a drop file at name under the realm's root, making its directory.
    std::string write_drop(const std::string& name, const std::string& text) {
        const std::string path = realm.root() + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The board starts the door for a caller on a terminal, with options before
    // the drop file.
    std::unique_ptr<PtySession> launch(const std::string& drop,
                                       const std::vector<std::string>& before = {}) {
        PtyOptions options;
        options.argv = {kelvdoor()};
        options.argv.insert(options.argv.end(), before.begin(), before.end());
        options.argv.insert(options.argv.end(), {drop, realm.lord_dir()});
        options.env = {"KELVORA_SEED=1", "TERM=ansi"};
        options.cwd = realm.root();
        options.utf8 = false;
        return std::make_unique<PtySession>(options);
    }

    RealmFixture realm{RealmOptions{8, 2, false}};
};

// The sample realm: account 0 Sir Galahad (Gordon Hale) on node 1, 1 Lady
// Rowena (Rachel Moore) on node 2, 2 Brannoc (Brian Nolan), 3 Mirelle the Fair
// (Mary Ellis).
struct VisitCase {
    const char* name;
    const char* drop_file; // written under the realm's root
    std::string text;
    const char* given;                // what the board passes: the file or its directory
    std::vector<std::string> options; // --node N, --alias
    int node;
    SessionInfo expected;
};

void PrintTo(const VisitCase& visit, std::ostream* out) {
    *out << visit.name;
}

class KelvdoorVisitTest : public KelvdoorTest, public ::testing::WithParamInterface<VisitCase> {};

TEST_P(KelvdoorVisitTest, StartsTheVisitWithTheCallersWarrior) {
    const VisitCase& test = GetParam();
    // Node 1's last visit was Sir Galahad's, who carries a fairy.
    ASSERT_TRUE(realm.set_info_line(1, 4, "FAIRY YES"));
    write_drop(test.drop_file, test.text);
    std::unique_ptr<PtySession> visit = launch(realm.root() + test.given, test.options);
    ASSERT_TRUE(visit->wait_for(kMenuLastLine, 10s)) << visit->screen_text();
    EXPECT_EQ(session_start_reads(realm.lord_dir(), test.node), test.expected);
    EXPECT_EQ(quit(*visit), 0);
}

const std::string kGalahadStatus = "Sir Galahad - Level 7 - L.O.R.D. node 1";

INSTANTIATE_TEST_SUITE_P(
    Drops, KelvdoorVisitTest,
    ::testing::Values(
        // The same warrior as the node's last visit: the fairy and the status
        // line are his and stay.
        VisitCase{
            "Door32LocalByRealName",
            "node1/DOOR32.SYS",
            "0\r\n0\r\n0\r\nTest BBS 1.0\r\n12\r\ngordon hale\r\nGordy\r\n90\r\n33\r\n1\r\n1\r\n",
            "node1/DOOR32.SYS",
            {},
            1,
            SessionInfo{0, true, false, 1, 33, "Gordy", "gordon hale", "gordon", "hale", '0', 0, 0,
                        0, true, kGalahadStatus, 0, "Sir Galahad"}},
        // A LORD that records aliases: the real name is whoever the board knows.
        VisitCase{"LowerCaseDoor32InTheNodesDirectoryByAlias",
                  "node2/door32.sys",
                  "0\n0\n0\nTest BBS\n7\nSomeone Else\nrachel MOORE\n20\n15\n3\n2\n",
                  "node2",
                  {"--alias"},
                  2,
                  SessionInfo{1, true, true, 0, 15, "rachel MOORE", "Someone Else", "Someone",
                              "Else", '0', 0, 0, 0, true, "Lady Rowena - Level 5 - L.O.R.D. node 2",
                              0, "Lady Rowena"}},
        // Another warrior than node 1's last: nothing of his is kept.
        VisitCase{"DoorSys",
                  "node1/DOOR.SYS",
                  door_sys({{1, "COM1:"},
                            {2, "19200"},
                            {4, "1"},
                            {5, "38400"},
                            {10, "Brian Nolan"},
                            {19, "25"},
                            {20, "GR"},
                            {36, "Bran"}}),
                  "node1",
                  {},
                  1,
                  SessionInfo{2, true, false, 0, 25, "Bran", "Brian Nolan", "Brian", "Nolan", '1',
                              19200, 38400, 38400, true, "", 0, "Brannoc"}},
        // A board that runs its doors on a terminal but writes its own socket.
        VisitCase{"Door32SocketNotHandedOver",
                  "node1/DOOR32.SYS",
                  "2\n250\n0\nBBS\n1\nGordon Hale\nGalahad\n10\n20\n1\n1\n",
                  "node1/DOOR32.SYS",
                  {},
                  1,
                  SessionInfo{0, true, false, 1, 20, "Galahad", "Gordon Hale", "Gordon", "Hale",
                              '1', 38400, 38400, 38400, true, kGalahadStatus, 0, "Sir Galahad"}},
        // The board's command line names it in another case than it was written.
        VisitCase{"ShortDoor32NamedInUpperCase",
                  "drop/door32.sys",
                  "0\n0\n0\nBBS\n1\nMary Ellis\nMirelle\n",
                  "drop/DOOR32.SYS",
                  {},
                  1,
                  SessionInfo{3, true, false, 0, 60, "Mirelle", "Mary Ellis", "Mary", "Ellis", '0',
                              0, 0, 0, true, "", 0, "Mirelle the Fair"}},
        // The board's own node number wins over the drop file's.
        VisitCase{"NodeOption",
                  "drop/DOOR32.SYS",
                  "0\n0\n0\nBBS\n1\nRachel Moore\nRowena\n5\n50\n1\nlocal\n",
                  "drop",
                  {"--node", "2"},
                  2,
                  SessionInfo{1, true, false, 0, 50, "Rowena", "Rachel Moore", "Rachel", "Moore",
                              '0', 0, 0, 0, true, "Lady Rowena - Level 5 - L.O.R.D. node 2", 0,
                              "Lady Rowena"}}),
    [](const ::testing::TestParamInfo<VisitCase>& param) { return param.param.name; });

// Callers the launcher cannot place end with status 1, so the board's log tells
// a refusal from a visit, and leave LORD's directory as it was; one without a
// warrior is told so in one line, and that is all the caller sees.
TEST_F(KelvdoorTest, CallersItCannotPlaceAreRefusedAndNothingIsWritten) {
    const std::string no_warrior_line = std::string("\r\n") + kNoWarrior + "\r\n";
    const std::string start = "0\n0\n0\nBBS\n1\n";
    const struct {
        const char* what;
        std::string drop; // DOOR32.SYS
        std::vector<std::string> options;
        std::string caller_told; // standard output, whole
        const char* sysop_told;  // in standard error, or "" for nothing there
    } cases[] = {
        {"no warrior", start + "New Caller\nNewbie\n60\n60\n1\n1\n", {}, no_warrior_line, ""},
        {"another caller's name as alias, LORD keeping real names",
         start + "Mallory Nobody\nGordon Hale\n60\n60\n1\n1\n",
         {},
         no_warrior_line,
         ""},
        {"another caller's name as real name, LORD keeping aliases",
         start + "Gordon Hale\nMallory\n60\n60\n1\n1\n",
         {"--alias"},
         no_warrior_line,
         ""},
        {"a node line that is no number",
         start + "Gordon Hale\nGalahad\n60\n60\n1\nabc\n",
         {},
         "",
         "the drop file's node line (line 11) reads \"abc\", not a node from 1 to 9999"},
        {"node 0",
         start + "Gordon Hale\nGalahad\n60\n60\n1\n0\n",
         {},
         "",
         "reads \"0\", not a node"},
        {"a drop file that names nobody",
         start + "\n\n60\n60\n1\n1\n",
         {},
         "",
         "it names no caller"},
    };
    const std::vector<std::string> before = realm.listing(realm.lord_dir());
    const std::optional<std::string> info_before = read_file(realm.lord_file("INFO.1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string drop = write_drop("node1/DOOR32.SYS", c.drop);
        std::vector<std::string> argv = {kelvdoor()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.insert(argv.end(), {drop, realm.lord_dir()});
        const ProcessResult result = run_process(argv, realm.root());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, c.caller_told);
        if (*c.sysop_told == '\0') {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_NE(result.err.find(c.sysop_told), std::string::npos) << result.err;
        }
        EXPECT_EQ(realm.listing(realm.lord_dir()), before);
        EXPECT_EQ(read_file(realm.lord_file("INFO.1")), info_before);
        EXPECT_FALSE(path_exists(realm.door_file("ZUL_IGMS.1"))) << "the module never ran";
    }
}

TEST_F(KelvdoorTest, DropFileThatCannotBeRead) {
    write_drop("empty/DOOR32.SYS", "");
    const struct {
        std::string given;
        const char* says;
    } cases[] = {
        {realm.root() + "missing/DOOR32.SYS", "No such file or directory"},
        {realm.root() + "empty", "it is empty"},
        {realm.root(), "no DOOR32.SYS or DOOR.SYS in it"},
    };
    for (const auto& c : cases) {
        const ProcessResult result =
            run_process({kelvdoor(), c.given, realm.lord_dir()}, realm.root());
        EXPECT_EQ(result.status, 1) << c.given;
        EXPECT_NE(result.err.find("kelvdoor: cannot read the drop file"), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
    const ProcessResult usage = run_process({kelvdoor(), realm.lord_dir()}, realm.root());
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("usage: kelvdoor"), std::string::npos);
}

// The far end of a telnet socket: what the program sends, with the telnet
// commands and the escape sequences taken out.
class TelnetCaller {
  public:
    explicit TelnetCaller(int fd) : fd_(fd) {}
    ~TelnetCaller() { close(fd_); }

    bool wait_for(const std::string& text, std::chrono::milliseconds timeout = 10s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (text_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(left)) {
                return text_.find(text) != std::string::npos;
            }
        }
        return true;
    }
    // Never a SIGPIPE: the keys may come after the program has gone.
    void send(const std::string& keys) {
        (void)!::send(fd_, keys.data(), keys.size(), MSG_NOSIGNAL);
    }
    const std::string& text() const { return text_; }

  private:
    bool read_some(std::chrono::milliseconds wait) {
        pollfd poll_fd = {fd_, POLLIN, 0};
        if (poll(&poll_fd, 1, static_cast<int>(std::min<long>(wait.count(), 100))) <= 0) {
            return true;
        }
        char buffer[4096];
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        for (ssize_t i = 0; i < got; ++i) {
            take(static_cast<unsigned char>(buffer[i]));
        }
        return true;
    }
    // A small state machine over telnet commands (IAC ...) and ANSI escapes.
    void take(unsigned char byte) {
        switch (state_) {
        case State::text:
            if (byte == 0xFF) {
                state_ = State::iac;
            } else if (byte == 0x1B) {
                state_ = State::escape;
            } else {
                text_ += static_cast<char>(byte);
            }
            return;
        case State::iac:
            state_ = byte >= 251 && byte <= 254 ? State::option
                     : byte == 250              ? State::subnegotiation
                     : byte == 0xFF             ? (text_ += '\xFF', State::text)
                                                : State::text;
            return;
        case State::option:
            state_ = State::text;
            return;
        case State::subnegotiation:
            state_ = byte == 0xFF ? State::subnegotiation_iac : State::subnegotiation;
            return;
        case State::subnegotiation_iac:
            state_ = byte == 240 ? State::text : State::subnegotiation;
            return;
        case State::escape:
            state_ = byte == '[' ? State::csi : State::text;
            return;
        case State::csi:
            if (byte >= 0x40 && byte <= 0x7E) {
                state_ = State::text;
            }
            return;
        }
    }

    enum class State { text, iac, option, subnegotiation, subnegotiation_iac, escape, csi };
    int fd_;
    State state_ = State::text;
    std::string text_;
};

TEST_F(KelvdoorTest, TelnetSocketHandedOverInDoor32) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const std::string drop = write_drop(
        "node1/DOOR32.SYS", "2\r\n" + std::to_string(pair[1]) +
                                "\r\n0\r\nSynchronet\r\n3\r\nGordon Hale\r\nGalahad\r\n50\r\n"
                                "40\r\n0\r\n1\r\n");
    const std::string out = realm.root() + "kelvdoor.out";
    const pid_t child = fork();
    if (child == 0) {
        // Standard input and output are no part of the caller's connection.
        close(pair[0]);
        const int null_fd = open("/dev/null", O_RDWR);
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null_fd, STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(out_fd, STDERR_FILENO);
        setenv("KELVORA_SEED", "1", 1);
        execl(kelvdoor().c_str(), kelvdoor().c_str(), drop.c_str(), realm.lord_dir().c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pair[1]);
    ASSERT_GT(child, 0);
    TelnetCaller caller(pair[0]);
    const bool at_menu = caller.wait_for(kMenuLastLine);
    EXPECT_TRUE(at_menu) << caller.text() << read_file(out).value_or("");
    if (at_menu) {
        // A remote caller with no rate given reads as 38400, not as a local session.
        EXPECT_EQ(session_start_reads(realm.lord_dir(), 1),
                  (SessionInfo{0, false, false, 0, 40, "Galahad", "Gordon Hale", "Gordon", "Hale",
                               '1', 38400, 38400, 38400, true, kGalahadStatus, 0, "Sir Galahad"}));
    }
    // Q is typed again when the menu dropped it (a menu drops keys typed before it
    // asks), each time with 3 s to end; at the end of a failed start, 10 s in all.
    int status = -1;
    for (int attempt = 0, waits = 0; waits < 100 && status == -1; ++waits) {
        if (at_menu && attempt < 3 && waits % 30 == 0) {
            caller.send("Q");
            ++attempt;
        }
        if (waitpid(child, &status, WNOHANG) == 0) {
            status = -1;
            usleep(100000);
        }
    }
    if (status == -1) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status << " " << read_file(out).value_or("");
    EXPECT_EQ(read_file(out).value_or("?"), "") << "nothing on standard output";
}

} // namespace
} // namespace kelvora::e2e

// A visit over telnet, as a caller reaches a board on a socket: Debian's own
// telnet client, run in a terminal, is talked out of its line mode and local echo
// so that one key acts at once; and a client that refuses everything and offers
// options of its own, flapping about ECHO, gets a bounded number of answers and a
// session that works; BINARY agreed or refused, with the line ends each mode
// wants; the terminal test and the visit's last bytes as a socket caller gets
// them; and the host simulator's own listener for such clients.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"
#include "socket_visit.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
constexpr const char* kPause = "< Press any key to continue >";
constexpr const char* kTelnetClient = "/usr/bin/telnet";
constexpr auto kPatience = 15s;

// The program started by the test on an accepted connection, reaped at the end.
class ProgramOnSocket {
  public:
    ProgramOnSocket(const SocketVisitOptions& options, int program_end)
        : pid_(start_on_socket(options, program_end)) {}
    ~ProgramOnSocket() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    std::optional<int> wait_exit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!status_ && std::chrono::steady_clock::now() < deadline) {
            int raw = 0;
            if (waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            } else {
                usleep(20000);
            }
        }
        return status_;
    }

  private:
    pid_t pid_;
    std::optional<int> status_;
};

SocketVisitOptions program_options(const RealmFixture& realm) {
    const PtyOptions pty = realm.visit_options(1);
    SocketVisitOptions options;
    options.argv = pty.argv;
    options.env = pty.env;
    options.cwd = pty.cwd;
    return options;
}

TEST(TelnetTest, StockClientLeavesLineModeSoOneKeyActsUnechoed) {
    if (access(kTelnetClient, X_OK) != 0) {
        GTEST_SKIP() << kTelnetClient << " is missing (Debian package telnet)";
    }
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    LoopbackListener listener;
    ASSERT_TRUE(listener.ready());
    PtyOptions client;
    client.argv = {kTelnetClient, "127.0.0.1", std::to_string(listener.port())};
    client.env = {"TERM=ansi"};
    client.utf8 = false; // the program sends CP437, which the client passes on
    PtySession terminal(client);
    ASSERT_TRUE(terminal.started());
    const int program_end = listener.accept_one();
    ASSERT_GE(program_end, 0) << terminal.screen_text();
    ProgramOnSocket program(program_options(realm), program_end);
    ASSERT_TRUE(program.started());

    ASSERT_TRUE(terminal.wait_for(kMenuLastLine, kPatience)) << terminal.screen_text();
    // One key, no Enter: in line mode it would wait in the client, echoed there.
    std::optional<size_t> from;
    for (int attempt = 0; attempt < 3 && !terminal.wait_for(kPause, 2s); ++attempt) {
        terminal.pump(0ms);
        from = terminal.output().size();
        terminal.send("V");
    }
    ASSERT_TRUE(terminal.wait_for(kPause, kPatience)) << terminal.screen_text();
    ASSERT_TRUE(from);
    EXPECT_NE(terminal.output()[*from], 'V') << "the client echoed the key itself";
    EXPECT_TRUE(press(terminal, " ", kMenuLastLine)) << terminal.screen_text();
    // Typed again when the menu dropped it.
    std::optional<int> status;
    for (int attempt = 0; attempt < 3 && !status; ++attempt) {
        terminal.send("Q");
        status = program.wait_exit(3s);
    }
    EXPECT_EQ(status, 0) << terminal.screen_text();
    EXPECT_TRUE(terminal.wait_for("Connection closed by foreign host.", kPatience))
        << terminal.screen_text();
}

std::string command(unsigned char verb, unsigned char option) {
    return std::string{'\xff', static_cast<char>(verb), static_cast<char>(option)};
}

constexpr unsigned char kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr unsigned char kBinary = 0, kEcho = 1, kSga = 3, kTimingMark = 6, kTtype = 24, kNaws = 31;
constexpr unsigned char kLinemode = 34;

// Quits from the realm menu, typed again when the menu dropped the key.
std::optional<int> quit_visit(SocketVisit& visit) {
    std::optional<int> status;
    for (int attempt = 0; attempt < 3 && !status; ++attempt) {
        visit.send("Q");
        status = visit.wait_exit(3s);
    }
    return status;
}

// Shows the map and goes back to the menu: two screens drawn after the client's
// answers were read. Returns where the map's screen begins in what was received.
std::optional<size_t> visit_the_map(SocketVisit& visit) {
    const size_t from = visit.received().size();
    bool paused = false;
    for (int attempt = 0; attempt < 3 && !paused; ++attempt) {
        visit.send("V");
        paused = visit.wait_text(kPause, from, 3s);
    }
    if (!paused) {
        return std::nullopt;
    }
    const size_t back = visit.received().size();
    visit.send(" ");
    if (!visit.wait_text(kMenuLastLine, back, kPatience)) {
        return std::nullopt;
    }
    return from;
}

TEST(TelnetTest, ContraryClientGetsBoundedAnswersAndAWorkingSession) {
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    SocketVisit visit(program_options(realm));
    ASSERT_TRUE(visit.started());
    ASSERT_TRUE(visit.wait_text(kMenuLastLine, 0, kPatience)) << visit.text();
    const std::vector<std::string> offers = telnet_commands(visit.received());
    EXPECT_EQ(offers, (std::vector<std::string>{command(kWill, kEcho), command(kWill, kSga),
                                                command(kDo, kSga), command(kWill, kBinary),
                                                command(kDo, kBinary)}));

    // Everything refused, options of its own offered, and ECHO flapping.
    std::string contrary = command(kDont, kEcho) + command(kDont, kSga) + command(kWont, kSga) +
                           command(kDont, kBinary) + command(kWont, kBinary) +
                           command(kDo, kTimingMark) + command(kWill, kLinemode);
    for (int flap = 0; flap < 10; ++flap) {
        contrary += command(flap % 2 == 0 ? kDo : kDont, kEcho);
    }
    contrary += command(kWill, kNaws) + std::string("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 9);
    contrary += command(kWill, kTtype) + std::string("\xff\xfa\x18\x00"
                                                     "ANSI-BBS\xff\xf0",
                                                     14);
    const size_t from = visit.received().size();
    visit.send(contrary);
    // The session works: a key still acts (typed again if the menu dropped it).
    bool paused = false;
    for (int attempt = 0; attempt < 3 && !paused; ++attempt) {
        visit.send("V");
        paused = visit.wait_text(kPause, from, 3s);
    }
    ASSERT_TRUE(paused) << visit.text(from);
    visit.pump(500ms);
    const std::vector<std::string> answers = telnet_commands(visit.received().substr(from));
    // At most one answer for each command sent: 2 refusals of its offers, the 10
    // flaps, DO NAWS, DO TTYPE and the question for the terminal's type.
    EXPECT_LE(answers.size(), 15u);
    EXPECT_GE(answers.size(), 5u);
    for (const std::string& answer : answers) {
        EXPECT_NE(answer, command(kWill, kTimingMark));
        EXPECT_NE(answer, command(kDo, kLinemode));
    }

    size_t at = visit.received().size();
    visit.send(" ");
    ASSERT_TRUE(visit.wait_text(kMenuLastLine, at, kPatience)) << visit.text(at);
    std::optional<int> status;
    for (int attempt = 0; attempt < 3 && !status; ++attempt) {
        visit.send("Q");
        status = visit.wait_exit(3s);
    }
    EXPECT_EQ(status, 0);
    const std::optional<std::string> log = read_file(realm.door_file("KELV001.LOG"));
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("Telnet client: terminal ANSI-BBS, window 80 x 25"), std::string::npos)
        << *log;
}

// A client that agrees to BINARY gets the 8-bit stream with the program's own
// "\n\r" line ends; one that refuses it plays all the same, in the plain network
// terminal's form: a CR without its LF is CR NUL.
struct BinaryCase {
    const char* name;
    bool agrees;
};

void PrintTo(const BinaryCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class BinaryTest : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryTest, ClientPlaysInEitherMode) {
    const bool agrees = GetParam().agrees;
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    SocketVisit visit(program_options(realm));
    ASSERT_TRUE(visit.started());
    // Answered at once, as a client answers on connecting.
    visit.send(command(kDo, kEcho) + command(kDo, kSga) + command(kWill, kSga) +
               command(agrees ? kDo : kDont, kBinary) + command(agrees ? kWill : kWont, kBinary));
    ASSERT_TRUE(visit.wait_text(kMenuLastLine, 0, kPatience)) << visit.text();
    const std::optional<size_t> map = visit_the_map(visit);
    ASSERT_TRUE(map) << visit.text();
    EXPECT_EQ(quit_visit(visit), 0);

    const std::string after = visit.received().substr(*map);
    size_t bare_returns = 0;
    size_t returns_with_nul = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] != '\r' || (i + 1 < after.size() && after[i + 1] == '\n')) {
            continue;
        }
        ++(i + 1 < after.size() && after[i + 1] == '\0' ? returns_with_nul : bare_returns);
    }
    if (agrees) {
        EXPECT_GT(bare_returns, 0u);
        EXPECT_EQ(returns_with_nul, 0u) << "a NUL is data once BINARY holds";
    } else {
        EXPECT_GT(returns_with_nul, 0u);
        EXPECT_EQ(bare_returns, 0u) << "a CR followed by neither LF nor NUL";
    }
    // The map's 8-bit art arrives either way.
    EXPECT_NE(after.find_first_of("\xb0\xb1\xb2\xdb\xc4\xcd"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BinaryTest, ::testing::Values(BinaryCase{"Agrees", true}, BinaryCase{"Refuses", false}),
    [](const ::testing::TestParamInfo<BinaryCase>& test_case) { return test_case.param.name; });

// A UTF-8 caller's terminal gets the terminal test's ENQ itself, not the club's
// glyph: one that answers it is warned.
TEST(TelnetTest, Utf8CallerGetsTheTerminalTestsEnquiry) {
    RealmFixture realm{RealmOptions{8, 1, true}};
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    SocketVisitOptions options = program_options(realm);
    options.answerback = "ANSWERBACK";
    SocketVisit visit(options);
    ASSERT_TRUE(visit.started());
    ASSERT_TRUE(visit.wait_text("*** ATTENTION ***", 0, kPatience)) << visit.text();
    const std::string& raw = visit.received();
    const size_t test_line = raw.find("Beginning test for correct Terminal Setup");
    ASSERT_NE(test_line, std::string::npos);
    const std::string test_part = raw.substr(test_line, raw.find("ATTENTION") - test_line);
    EXPECT_NE(test_part.find('\x05'), std::string::npos);
    EXPECT_EQ(test_part.find("\u2663"), std::string::npos) << "the club was shown";
    ASSERT_TRUE(visit.wait_text("Press any key to continue...", 0, kPatience));
    const size_t at = visit.received().size();
    visit.send(" ");
    ASSERT_TRUE(visit.wait_text(kMenuLastLine, at, kPatience)) << visit.text(at);
    EXPECT_EQ(quit_visit(visit), 0);
}

// Whatever the visit last drew in, the client's own text after it ("Connection
// closed") is in the terminal's own colours, with the cursor shown; a plain
// caller never gets an escape code.
TEST(TelnetTest, VisitEndsWithTheTerminalsOwnColours) {
    for (const bool plain : {false, true}) {
        RealmFixture realm;
        ASSERT_TRUE(realm.ready()) << realm.setup_log();
        if (plain) {
            ASSERT_TRUE(realm.make_plain_caller(1));
        }
        SocketVisit visit(program_options(realm));
        ASSERT_TRUE(visit.started());
        ASSERT_TRUE(visit.wait_text(kMenuLastLine, 0, kPatience)) << visit.text();
        EXPECT_EQ(quit_visit(visit), 0) << plain;
        const std::string& raw = visit.received();
        if (plain) {
            EXPECT_EQ(raw.find('\x1b'), std::string::npos) << visit.text();
            continue;
        }
        const std::string reset = "\x1b[0m\x1b[?25h";
        ASSERT_GT(raw.size(), reset.size());
        EXPECT_EQ(raw.substr(raw.size() - reset.size()), reset)
            << testing::PrintToString(raw.substr(raw.size() - 60));
    }
}

// The host simulator serves a visit to a client that connects over TCP, and
// reports afterwards as `lordhost run` does.
TEST(TelnetTest, LordhostServesOneVisitToAClientThatConnects) {
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    int port = 0;
    {
        LoopbackListener free_port; // a port nobody uses, given back for lordhost
        ASSERT_TRUE(free_port.ready());
        port = free_port.port();
    }
    PtyOptions host;
    host.argv = {std::string(KELVORA_BUILD_DIR) + "/lordhost",
                 "serve",
                 realm.lord_dir(),
                 realm.door_dir(),
                 "1",
                 "--port",
                 std::to_string(port)};
    host.env = {"KELVORA_SEED=1", "TERM=ansi"};
    PtySession console(host);
    ASSERT_TRUE(console.wait_for("Waiting for a caller", kPatience)) << console.screen_text();

    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    bool quit_sent = false;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready = {client, POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break; // the visit is over
            }
            received.append(buffer, static_cast<size_t>(got));
        }
        if (shown_text(received).find(kMenuLastLine) != std::string::npos) {
            // Typed until the menu takes it.
            send(client, "Q", 1, MSG_NOSIGNAL);
            quit_sent = true;
        }
    }
    close(client);
    EXPECT_TRUE(quit_sent) << shown_text(received);
    EXPECT_TRUE(console.wait_for("kelvora exit code 0", kPatience)) << console.screen_text();
    EXPECT_TRUE(console.wait_for("INFO.1:")) << console.screen_text();
    EXPECT_EQ(console.wait_exit(kPatience), 0);
}

} // namespace
} // namespace kelvora::e2e

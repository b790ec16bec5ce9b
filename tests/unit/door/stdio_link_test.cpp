// The stdio link on real descriptors: a socket handed over in KELVORA_SOCKET is a
// telnet stream, a tty on stdin is put in raw mode and given back, and the end of
// the other side is a lost carrier.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "door/memory_link.h"
#include "door/od.h"
#include "door/runtime.h"
#include "platform/clock_ticks.h"

namespace {

std::string read_some(Link& link, int timeout_ms = 1000) {
    unsigned char buf[64];
    const int got = link.read(buf, sizeof buf, timeout_ms);
    return got > 0 ? std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(got)) : "";
}

TEST(StdioLink, HandedOverSocketIsATelnetStream) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    setenv("KELVORA_SOCKET", std::to_string(ends[0]).c_str(), 1);
    std::unique_ptr<Link> link = door_make_stdio_link();
    unsetenv("KELVORA_SOCKET");
    EXPECT_EQ(link->child_input_fd(), ends[0]);
    EXPECT_EQ(link->child_output_fd(), ends[0]);
    char from_link[32] = {};
    // The offers of a BBS: WILL ECHO, WILL SGA, DO SGA, WILL BINARY, DO BINARY.
    EXPECT_EQ(read(ends[1], from_link, sizeof from_link), 15);
    EXPECT_EQ(std::string(from_link, 15), std::string("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03"
                                                      "\xff\xfb\x00\xff\xfd\x00",
                                                      15));

    // The client offers to echo itself (refused) and agrees to SGA (no answer).
    const std::string typed = "a\xff\xfb\x01"
                              "b\xff\xff\r\xff\xfb\x03";
    ASSERT_EQ(write(ends[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    EXPECT_EQ(read_some(*link), "ab\xff\r");
    EXPECT_EQ(read(ends[1], from_link, sizeof from_link), 3);
    EXPECT_EQ(std::string(from_link, 3), "\xff\xfe\x01");

    const unsigned char sent[] = {'x', 0xFF, 'y', '\n', '\r'};
    link->write(sent, sizeof sent);
    // BINARY not agreed: the CR without its LF is CR NUL.
    EXPECT_EQ(read(ends[1], from_link, sizeof from_link), 7);
    EXPECT_EQ(std::string(from_link, 7), std::string("x\xff\xffy\n\r\0", 7));

    EXPECT_EQ(read_some(*link, 10), ""); // nothing typed: the wait runs out
    EXPECT_TRUE(link->carrier());
    close(ends[1]);
    unsigned char buf[8];
    EXPECT_EQ(link->read(buf, sizeof buf, 1000), -1);
    EXPECT_FALSE(link->carrier());
    link.reset();
    close(ends[0]);
}

TEST(StdioLink, WriteToAClosedSocketIsALostCarrier) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    setenv("KELVORA_SOCKET", std::to_string(ends[0]).c_str(), 1);
    std::unique_ptr<Link> link = door_make_stdio_link();
    unsetenv("KELVORA_SOCKET");
    close(ends[1]);
    signal(SIGPIPE, SIG_IGN); // as the kernel has it
    const unsigned char text[] = "hello";
    link->write(text, sizeof text);
    EXPECT_FALSE(link->carrier());
    link.reset();
    close(ends[0]);
}

// A caller who stops reading: the write returns at once with the rest in the
// backlog, and the backlog goes out as the caller reads again.
TEST(StdioLink, WriteToACallerWhoDoesNotReadReturnsAndSendsLater) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    setenv("KELVORA_SOCKET", std::to_string(ends[0]).c_str(), 1);
    std::unique_ptr<Link> link = door_make_stdio_link();
    unsetenv("KELVORA_SOCKET");
    std::string received;
    unsigned char offers[64];
    const ssize_t offered = recv(ends[1], offers, sizeof offers, MSG_DONTWAIT);
    (void)offered; // the telnet offers, if any

    const std::string text(1 << 20, 'k'); // far more than the socket holds
    link->write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    EXPECT_TRUE(link->carrier());
    ASSERT_GT(link->backlog(), 0u);
    EXPECT_EQ(fcntl(ends[0], F_GETFL) & O_NONBLOCK, 0) << "a socket keeps its own flags";

    char buffer[65536];
    while (received.size() < text.size()) {
        const ssize_t got = recv(ends[1], buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            received.append(buffer, static_cast<size_t>(got));
        }
        link->drain(10);
    }
    EXPECT_EQ(link->backlog(), 0u);
    EXPECT_EQ(received, text);
    link.reset();
    close(ends[0]);
    close(ends[1]);
}

int64_t g_link_now = 0;
int64_t link_clock() {
    return g_link_now;
}

// Output the kernel took but the caller never read counts as unread, with an empty
// backlog: the caller's time runs from the write into an empty line, and stops
// once the kernel says the caller took it.
TEST(StdioLink, WhatTheKernelStillHoldsIsUnread) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    g_link_now = 1000000;
    od_set_clock(link_clock);
    setenv("KELVORA_SOCKET", std::to_string(ends[0]).c_str(), 1);
    std::unique_ptr<Link> link = door_make_stdio_link();
    unsetenv("KELVORA_SOCKET");
    auto read_all = [&ends] {
        char buffer[4096];
        while (recv(ends[1], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    };
    read_all(); // the offers
    g_link_now += 100;
    EXPECT_EQ(link->unread_ms(g_link_now, false), 0);

    const std::string screen(1000, 's');
    link->write(reinterpret_cast<const unsigned char*>(screen.data()), screen.size());
    ASSERT_EQ(link->backlog(), 0u);
    g_link_now += 5000;
    EXPECT_EQ(link->unread_ms(g_link_now, false), 5000);
    g_link_now += 5000;
    link->write(reinterpret_cast<const unsigned char*>(screen.data()), screen.size());
    EXPECT_EQ(link->unread_ms(g_link_now, false), 10000);

    // Read now; the kernel is asked again only a second after its last answer,
    // or when asked to look at once.
    read_all();
    g_link_now += 100;
    EXPECT_EQ(link->unread_ms(g_link_now, false), 10100);
    EXPECT_EQ(link->unread_ms(g_link_now, true), 0);

    // A caller who reads as it comes is never behind by more than a look.
    for (int second = 0; second < 5; ++second) {
        link->write(reinterpret_cast<const unsigned char*>(screen.data()), screen.size());
        g_link_now += 600;
        read_all();
        EXPECT_LT(link->unread_ms(g_link_now, false), 1500) << second;
        g_link_now += 600;
    }
    link.reset();
    od_set_clock(nullptr);
    close(ends[0]);
    close(ends[1]);
}

// Puts a new pseudo-terminal on stdin for the test; the old stdin comes back after.
class PtyOnStdin : public ::testing::Test {
  protected:
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_, 0);
        saved_stdin_ = dup(STDIN_FILENO);
        ASSERT_EQ(dup2(slave_, STDIN_FILENO), STDIN_FILENO);
    }
    void TearDown() override {
        dup2(saved_stdin_, STDIN_FILENO);
        close(saved_stdin_);
        close(slave_);
        if (master_ >= 0) {
            close(master_);
        }
    }
    termios mode() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }
    static bool raw(const termios& t) {
        return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_oflag & OPOST) &&
               !(t.c_iflag & ICRNL);
    }
    int master_ = -1;
    int slave_ = -1;
    int saved_stdin_ = -1;
};

TEST_F(PtyOnStdin, RawWhileTheLinkHasItAndGivenBack) {
    const termios before = mode();
    ASSERT_FALSE(raw(before));
    std::unique_ptr<Link> link = door_make_stdio_link();
    EXPECT_TRUE(raw(mode()));
    link->suspend(); // around a child program
    EXPECT_EQ(mode().c_lflag, before.c_lflag);
    EXPECT_EQ(mode().c_oflag, before.c_oflag);
    link->resume();
    EXPECT_TRUE(raw(mode()));
    link.reset(); // the way out gives it back too
    EXPECT_EQ(mode().c_lflag, before.c_lflag);
    EXPECT_EQ(mode().c_iflag, before.c_iflag);
}

// The host's descriptor goes back with the flags it came with: output that does
// not block is the link's own business.
TEST_F(PtyOnStdin, NonBlockingOnlyWhileTheLinkHasTheTerminal) {
    const int stdout_copy = dup(STDOUT_FILENO);
    ASSERT_EQ(dup2(slave_, STDOUT_FILENO), STDOUT_FILENO);
    const int before = fcntl(slave_, F_GETFL);
    ASSERT_EQ(before & O_NONBLOCK, 0);
    std::unique_ptr<Link> link = door_make_stdio_link();
    EXPECT_NE(fcntl(slave_, F_GETFL) & O_NONBLOCK, 0);
    link->suspend(); // around a child program
    EXPECT_EQ(fcntl(slave_, F_GETFL), before);
    link->resume();
    EXPECT_NE(fcntl(slave_, F_GETFL) & O_NONBLOCK, 0);
    link.reset(); // the way out
    EXPECT_EQ(fcntl(slave_, F_GETFL), before);
    dup2(stdout_copy, STDOUT_FILENO);
    close(stdout_copy);
}

TEST_F(PtyOnStdin, KeysArriveUnbufferedAndHangUpIsALostCarrier) {
    std::unique_ptr<Link> link = door_make_stdio_link();
    ASSERT_EQ(write(master_, "k\r", 2), 2);
    EXPECT_EQ(read_some(*link), "k\r"); // no line discipline: CR stays CR, no Enter needed
    close(master_);
    master_ = -1;
    unsigned char buf[8];
    EXPECT_EQ(link->read(buf, sizeof buf, 1000), -1);
    EXPECT_FALSE(link->carrier());
}

// Ctrl-C and Ctrl-\ typed before the tty is raw reach a program that holds them
// as nothing at all; once the link has the tty, they are keys like any other and
// the signals have their own handling back.
TEST_F(PtyOnStdin, BreakKeysBeforeRawModeDoNothing) {
    EXPECT_EXIT(
        {
            // The pty is the caller's terminal: the keys raise their signals here.
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            od_hold_break_keys();
            if (write(master_, "\x03\x1c", 2) != 2) {
                std::exit(3);
            }
            sleep_milliseconds(300); // the line discipline raises them meanwhile
            std::unique_ptr<Link> link = door_make_stdio_link();
            struct sigaction now {};
            sigaction(SIGINT, nullptr, &now);
            if (now.sa_handler == SIG_IGN) {
                std::exit(4); // still held after the link took the terminal
            }
            if (write(master_, "\x03", 1) != 1 || read_some(*link) != "\x03") {
                std::exit(5);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The link announces its input, so joined waits sleep through until a key comes,
// and then end with the wait it came in.
TEST_F(PtyOnStdin, JoinedWaitsEndWithTheWaitInWhichAKeyCame) {
    door_reset_keyboard();
    door_install_link(door_make_stdio_link());
    ASSERT_TRUE(door_link()->announces_input());

    const int64_t start = tick_count();
    EXPECT_EQ(od_wait_ticks_until_key(50, 3), 3); // nothing typed: all three, each a tick
    EXPECT_GE(tick_count(), start + 3);

    ASSERT_EQ(write(master_, "k", 1), 1);
    sleep_milliseconds(20);
    EXPECT_EQ(od_wait_ticks_until_key(50, 3), 1); // typed before: the first wait is the last
    EXPECT_EQ(od_get_key(false), 'k');

    std::thread typist([this] {
        sleep_milliseconds(70);
        EXPECT_EQ(write(master_, "j", 1), 1);
    });
    const int spent = od_wait_ticks_until_key(50, 8);
    typist.join();
    EXPECT_GE(spent, 2);
    EXPECT_LT(spent, 8);
    EXPECT_EQ(od_get_key(false), 'j');

    door_install_link(nullptr);
    door_reset_keyboard();
}

} // namespace

// The caller's link over standard input/output, as a host game or a Linux BBS
// hands it to a door: a tty (put in raw mode, and given back in its own mode on
// every way out), a pipe, or a telnet socket (on stdin or named by KELVORA_SOCKET).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "door/runtime.h"
#include "door/telnet_filter.h"

namespace {

// How long a write may wait for a caller who reads nothing before the line counts
// as dropped.
constexpr int kWriteStallMs = 60000;

// The tty's own mode, kept where the exit and fatal-signal handlers can reach it.
termios g_saved_mode;
int g_tty_fd = -1;
volatile sig_atomic_t g_raw_active = 0;

void restore_tty() {
    if (g_raw_active) {
        tcsetattr(g_tty_fd, TCSADRAIN, &g_saved_mode);
        g_raw_active = 0;
    }
}

// Faults and aborts give the terminal back too; then the signal takes its course
// through whatever handled it before (a sanitizer's report, a core dump).
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGQUIT};
struct sigaction g_previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];

void on_fatal_signal(int signal_number) {
    restore_tty();
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
        if (kFatalSignals[i] == signal_number) {
            sigaction(signal_number, &g_previous[i], nullptr);
        }
    }
    // A fault repeats when the handler returns; a sent signal must be raised again.
    if (signal_number != SIGSEGV && signal_number != SIGBUS && signal_number != SIGFPE &&
        signal_number != SIGILL) {
        raise(signal_number);
    }
}

// Until the tty is raw, Ctrl-C and Ctrl-\ typed on it raise SIGINT and SIGQUIT:
// from od_hold_break_keys until the link is made they are ignored, then they get
// back what they had.
constexpr int kBreakSignals[] = {SIGINT, SIGQUIT};
struct sigaction g_held[sizeof kBreakSignals / sizeof kBreakSignals[0]];
bool g_break_keys_held = false;

} // namespace

void door_release_break_keys() {
    if (!g_break_keys_held) {
        return;
    }
    for (size_t i = 0; i < sizeof kBreakSignals / sizeof kBreakSignals[0]; ++i) {
        sigaction(kBreakSignals[i], &g_held[i], nullptr);
    }
    g_break_keys_held = false;
}

namespace {

void guard_tty_mode() {
    static bool guarded = false;
    if (guarded) {
        return;
    }
    guarded = true;
    std::atexit(restore_tty);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_fatal_signal;
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
        sigaction(kFatalSignals[i], &action, &g_previous[i]);
    }
}

// Input is announced by SIGIO, so an idle session need not look at the link on
// every clock tick; a look at least once a second covers any notice that went
// astray (an end of input on some kinds of descriptor sends none).
volatile sig_atomic_t g_input_signalled = 1;
constexpr int64_t kLookAtLeastEveryNs = 1000000000;

void on_input_signal(int) {
    g_input_signalled = 1;
}

int64_t coarse_now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Asks the kernel to signal this process when fd has input. False when the
// descriptor cannot do that; the link then looks every time it is asked.
bool signal_on_input(int fd, bool on) {
    static bool handler_installed = false;
    if (on && !handler_installed) {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = on_input_signal;
        action.sa_flags = SA_RESTART; // other waits carry on; sleeps end, as they should
        if (sigaction(SIGIO, &action, nullptr) != 0) {
            return false;
        }
        handler_installed = true;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (on && fcntl(fd, F_SETOWN, getpid()) != 0)) {
        return false;
    }
    return fcntl(fd, F_SETFL, on ? flags | O_ASYNC : flags & ~O_ASYNC) == 0;
}

class StdioLink : public Link {
  public:
    StdioLink(int input, int output, bool telnet) : in_(input), out_(output), telnet_(telnet) {
        if (!telnet_ && isatty(in_) && tcgetattr(in_, &g_saved_mode) == 0) {
            tty_ = true;
            g_tty_fd = in_;
        }
        resume();
        // Raw now, so the keys raise nothing; the guard below must see the
        // handlers the program came with.
        door_release_break_keys();
        if (tty_) {
            guard_tty_mode();
        }
    }
    ~StdioLink() override { suspend(); }

    int read(unsigned char* buf, int size, int timeout_ms) override {
        if (!carrier_) {
            return -1;
        }
        // Cleared before looking: input arriving from here on signals again.
        g_input_signalled = 0;
        last_look_ns_ = coarse_now_ns();
        pollfd wait{in_, POLLIN, 0};
        const int ready = poll(&wait, 1, timeout_ms);
        if (ready < 0) {
            return errno == EINTR ? 0 : lose();
        }
        if (ready == 0) {
            return 0;
        }
        if (!(wait.revents & POLLIN)) {
            return lose(); // hang-up or error with nothing left to read
        }
        const ssize_t got = ::read(in_, buf, static_cast<size_t>(size));
        if (got == 0) {
            return lose();
        }
        if (got == size) {
            g_input_signalled = 1; // the buffer filled up: more may be waiting
        }
        if (got < 0) {
            return errno == EINTR || errno == EAGAIN ? 0 : lose();
        }
        if (!telnet_) {
            return static_cast<int>(got);
        }
        return static_cast<int>(filter_.filter(buf, static_cast<size_t>(got)));
    }

    void write(const unsigned char* buf, size_t size) override {
        if (!carrier_) {
            return;
        }
        std::string escaped;
        if (telnet_) {
            escaped = telnet_escape(buf, size);
            buf = reinterpret_cast<const unsigned char*>(escaped.data());
            size = escaped.size();
        }
        while (size > 0) {
            const ssize_t sent = ::write(out_, buf, size);
            if (sent > 0) {
                buf += sent;
                size -= static_cast<size_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent < 0 && errno == EAGAIN) {
                pollfd wait{out_, POLLOUT, 0};
                if (poll(&wait, 1, kWriteStallMs) > 0 && (wait.revents & POLLOUT)) {
                    continue;
                }
            }
            lose(); // EPIPE, EIO, a stalled caller...
            return;
        }
    }

    bool carrier() const override { return carrier_; }

    void drop() override { carrier_ = false; }

    bool may_have_input() const override {
        return !signalled_input_ || g_input_signalled ||
               coarse_now_ns() - last_look_ns_ >= kLookAtLeastEveryNs;
    }

    bool announces_input() const override { return signalled_input_; }

    void suspend() override {
        // A child program, or the host after us, gets the descriptor as it came.
        if (signalled_input_) {
            signal_on_input(in_, false);
            signalled_input_ = false;
        }
        if (tty_) {
            restore_tty();
        }
    }

    void resume() override {
        if (!signalled_input_ && carrier_) {
            signalled_input_ = signal_on_input(in_, true);
            g_input_signalled = 1; // whatever came meanwhile is looked at once
        }
        if (!tty_ || g_raw_active) {
            return;
        }
        // Raw as cfmakeraw leaves it: no echo, no line editing, no signals from
        // keys, no output processing (the game sends its own "\n\r").
        termios raw = g_saved_mode;
        cfmakeraw(&raw);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(in_, TCSANOW, &raw) == 0) {
            g_raw_active = 1;
        }
    }

    int child_input_fd() const override { return in_; }
    int child_output_fd() const override { return out_; }

  private:
    int lose() {
        carrier_ = false;
        return -1;
    }

    int in_;
    int out_;
    bool telnet_;
    bool tty_ = false;
    bool carrier_ = true;
    bool signalled_input_ = false;
    int64_t last_look_ns_ = 0;
    TelnetFilter filter_;
};

bool is_socket(int fd) {
    struct stat info;
    return fd >= 0 && fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// The descriptor KELVORA_SOCKET names, or -1 when it names no socket.
int handed_over_socket() {
    const char* text = std::getenv("KELVORA_SOCKET");
    if (text == nullptr || *text == '\0') {
        return -1;
    }
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 65535 || !is_socket(static_cast<int>(fd))) {
        std::fprintf(stderr, "KELVORA_SOCKET=%s is not a socket; using standard input/output.\n",
                     text);
        return -1;
    }
    return static_cast<int>(fd);
}

} // namespace

void od_hold_break_keys() {
    if (g_break_keys_held) {
        return;
    }
    struct sigaction ignore {};
    sigemptyset(&ignore.sa_mask);
    ignore.sa_handler = SIG_IGN;
    for (size_t i = 0; i < sizeof kBreakSignals / sizeof kBreakSignals[0]; ++i) {
        sigaction(kBreakSignals[i], &ignore, &g_held[i]);
    }
    g_break_keys_held = true;
}

void door_restore_terminal_from_signal() {
    restore_tty();
}

std::unique_ptr<Link> door_make_stdio_link() {
    const int socket_fd = handed_over_socket();
    if (socket_fd >= 0) {
        return std::make_unique<StdioLink>(socket_fd, socket_fd, true);
    }
    if (is_socket(STDIN_FILENO)) {
        // Inetd style: the socket is on stdout too, unless stdout was closed.
        const int output = fcntl(STDOUT_FILENO, F_GETFD) != -1 ? STDOUT_FILENO : STDIN_FILENO;
        return std::make_unique<StdioLink>(STDIN_FILENO, output, true);
    }
    return std::make_unique<StdioLink>(STDIN_FILENO, STDOUT_FILENO, false);
}

// The caller's link over standard input/output, as a host game or a Linux BBS
// hands it to a door: a tty (put in raw mode, and given back in its own mode on
// every way out), a pipe, or a telnet socket (on stdin or named by KELVORA_SOCKET).
// Output never waits for the caller: what the line does not take at once waits in
// a backlog that every wait of the toolkit sends on.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/sockios.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "door/od.h"
#include "door/runtime.h"
#include "door/telnet_filter.h"

namespace {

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

// The descriptors' own flags, as the link found them: the link makes output
// non-blocking and input signalled, and gives them back on every way out (a child
// program, the exit, a fatal signal) so the host gets them as they came.
struct DescriptorFlags {
    int fd = -1;
    int flags = 0;
};
DescriptorFlags g_input_flags;
DescriptorFlags g_output_flags;
volatile sig_atomic_t g_flags_changed = 0;

void restore_descriptor_flags() {
    if (g_flags_changed) {
        // Output first: when both are one open file the flags are the same anyway.
        fcntl(g_output_flags.fd, F_SETFL, g_output_flags.flags);
        fcntl(g_input_flags.fd, F_SETFL, g_input_flags.flags);
        g_flags_changed = 0;
    }
}

// Everything the link changed on the caller's line; safe inside a signal handler.
void give_back_line() {
    restore_descriptor_flags();
    restore_tty();
}

// Faults and aborts give the line back too; then the signal takes its course
// through whatever handled it before (a sanitizer's report, a core dump).
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGQUIT};
struct sigaction g_previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];

void on_fatal_signal(int signal_number) {
    give_back_line();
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

void guard_line() {
    static bool guarded = false;
    if (guarded) {
        return;
    }
    guarded = true;
    std::atexit(give_back_line);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_fatal_signal;
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
        sigaction(kFatalSignals[i], &action, &g_previous[i]);
    }
}

bool is_socket(int fd) {
    struct stat info;
    return fd >= 0 && fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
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

// The biggest piece handed to one write; the line takes what it can of it.
constexpr size_t kWritePiece = 16384;

// How often the kernel is asked what it still holds for the caller, while it may
// hold something: the inactivity time-out counts in seconds.
constexpr int64_t kLookAtKernelEveryMs = 1000;

// How to ask the kernel what it holds of what was written to fd, not yet taken by
// the other end: a socket's unacknowledged bytes, a serial line's unsent ones, a
// pipe's unread ones; 0 when it cannot be asked. A pty tells nothing (it says 0),
// which reads as everything taken: its buffer is small, so the link's own backlog
// soon tells instead.
unsigned long kernel_queue_request(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0) {
        return 0;
    }
    if (S_ISSOCK(info.st_mode)) {
        return SIOCOUTQ;
    }
    if (isatty(fd)) {
        return TIOCOUTQ;
    }
    return S_ISFIFO(info.st_mode) ? FIONREAD : 0;
}

class StdioLink : public Link {
  public:
    StdioLink(int input, int output, bool telnet)
        : in_(input), out_(output), telnet_(telnet), socket_output_(is_socket(output)),
          queue_request_(kernel_queue_request(output)) {
        if (!telnet_ && isatty(in_) && tcgetattr(in_, &g_saved_mode) == 0) {
            tty_ = true;
            g_tty_fd = in_;
        }
        resume();
        if (telnet_) {
            send_raw(filter_.start());
        }
        // Raw now, so the keys raise nothing; the guard below must see the
        // handlers the program came with.
        door_release_break_keys();
        guard_line();
    }
    ~StdioLink() override { suspend(); }

    int read(unsigned char* buf, int size, int timeout_ms) override {
        if (!carrier_) {
            return -1;
        }
        // Cleared before looking: input arriving from here on signals again.
        g_input_signalled = 0;
        last_look_ns_ = coarse_now_ns();
        const int64_t until = door_now_ms() + timeout_ms;
        for (;;) {
            pollfd fds[2];
            const int count = watch(fds, true);
            const int64_t left = until - door_now_ms();
            const int ready =
                poll(fds, static_cast<nfds_t>(count), left > 0 ? static_cast<int>(left) : 0);
            if (ready < 0) {
                return errno == EINTR ? 0 : lose();
            }
            if (ready == 0) {
                return 0;
            }
            if (!take_output_readiness(fds, count)) {
                return -1;
            }
            const short input = fds[0].revents;
            if (input & POLLIN) {
                break;
            }
            if (input & (POLLHUP | POLLERR | POLLNVAL)) {
                return lose(); // hang-up or error with nothing left to read
            }
            // Only output moved: sleep on for the input until the time is up.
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
        std::string replies;
        const size_t data = filter_.filter(buf, static_cast<size_t>(got), replies);
        send_raw(replies);
        if (filter_.take_news()) {
            log_client();
        }
        return static_cast<int>(data);
    }

    void write(const unsigned char* buf, size_t size) override {
        if (telnet_) {
            send_raw(filter_.escape(buf, size));
        } else {
            send_raw(std::string(reinterpret_cast<const char*>(buf), size));
        }
    }

    bool carrier() const override { return carrier_; }

    void drop() override {
        carrier_ = false;
        discard_pending();
    }

    size_t backlog() const override { return pending_.size() - sent_; }

    int64_t backlog_moved_ms() const override { return moved_ms_; }

    int64_t unread_ms(int64_t now_ms, bool look_now) override {
        if (!carrier_) {
            return 0;
        }
        if (kernel_may_hold() &&
            (look_now || now_ms - last_kernel_look_ms_ >= kLookAtKernelEveryMs)) {
            look_at_kernel(now_ms);
        }
        return backlog() > 0 || kernel_may_hold() ? now_ms - taken_ms_ : 0;
    }

    void drain(int timeout_ms) override {
        if (!carrier_ || backlog() == 0) {
            return;
        }
        pollfd fds[2];
        const int count = watch(fds, true);
        if (poll(fds, static_cast<nfds_t>(count), timeout_ms) <= 0) {
            return;
        }
        if (!take_output_readiness(fds, count)) {
            return;
        }
        if (fds[0].revents & POLLIN) {
            g_input_signalled = 1; // the next look takes it
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            lose();
        }
    }

    bool may_have_input() const override {
        return !signalled_input_ || g_input_signalled ||
               coarse_now_ns() - last_look_ns_ >= kLookAtLeastEveryNs;
    }

    bool announces_input() const override { return signalled_input_; }

    void suspend() override {
        // A child program, or the host after us, gets the descriptors as they came.
        restore_descriptor_flags();
        signalled_input_ = false;
        if (tty_) {
            restore_tty();
        }
    }

    void resume() override {
        if (!g_flags_changed && carrier_) {
            g_input_flags = {in_, fcntl(in_, F_GETFL)};
            g_output_flags = {out_, fcntl(out_, F_GETFL)};
            if (g_input_flags.flags >= 0 && g_output_flags.flags >= 0) {
                g_flags_changed = 1;
                // A socket is written with MSG_DONTWAIT and keeps its flags; a tty or
                // a pipe can only be told not to block on the descriptor itself.
                if (!socket_output_) {
                    fcntl(out_, F_SETFL, g_output_flags.flags | O_NONBLOCK);
                }
                signalled_input_ = signal_on_input(in_, true);
                g_input_signalled = 1; // whatever came meanwhile is looked at once
            }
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
        discard_pending();
        return -1;
    }

    // Bytes as they go on the line (already escaped, or telnet commands).
    void send_raw(const std::string& bytes) {
        if (!carrier_ || bytes.empty()) {
            return;
        }
        if (backlog() == 0) {
            moved_ms_ = door_now_ms(); // the caller's time to read begins now
            if (!kernel_may_hold()) {
                taken_ms_ = moved_ms_; // nothing waited anywhere before these
            }
        }
        pending_ += bytes;
        send_pending();
    }

    // What a telnet client told of its terminal: only for the log, the screen
    // stays 80 x 25.
    void log_client() {
        char text[120];
        std::snprintf(text, sizeof text, "Telnet client: terminal %s, window %d x %d",
                      filter_.terminal_type().empty() ? "unknown" : filter_.terminal_type().c_str(),
                      filter_.columns(), filter_.rows());
        od_log_write(text);
    }

    void discard_pending() {
        pending_.clear();
        sent_ = 0;
    }

    bool kernel_may_hold() const { return kernel_held_ > 0 || written_since_look_ > 0; }

    // Asks the kernel what it holds; what it held and what was written since, less
    // what it holds now, is what the caller took meanwhile.
    void look_at_kernel(int64_t now_ms) {
        int held = 0;
        if (queue_request_ != 0 && ioctl(out_, queue_request_, &held) != 0) {
            queue_request_ = 0; // it cannot tell: everything written counts as taken
            held = 0;
        }
        const int64_t now_held = held > 0 ? held : 0;
        if (kernel_held_ + written_since_look_ - now_held > 0) {
            taken_ms_ = now_ms;
        }
        kernel_held_ = now_held;
        written_since_look_ = 0;
        last_kernel_look_ms_ = now_ms;
    }

    // Fills fds with the input (always first) and, while there is a backlog, the
    // output; returns how many.
    int watch(pollfd* fds, bool with_input) const {
        const short out_events = backlog() > 0 ? POLLOUT : 0;
        if (out_ == in_) {
            fds[0] = {in_, static_cast<short>((with_input ? POLLIN : 0) | out_events), 0};
            return 1;
        }
        fds[0] = {in_, static_cast<short>(with_input ? POLLIN : 0), 0};
        if (out_events == 0) {
            return 1;
        }
        fds[1] = {out_, out_events, 0};
        return 2;
    }

    // Sends more of the backlog when poll found the output ready; false when that
    // found the line gone.
    bool take_output_readiness(const pollfd* fds, int count) {
        const pollfd& output = count == 2 ? fds[1] : fds[0];
        if (output.revents & POLLOUT) {
            send_pending();
        } else if (count == 2 && (output.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            lose();
        }
        return carrier_;
    }

    // Sends what the line takes now, without waiting.
    void send_pending() {
        while (carrier_ && sent_ < pending_.size()) {
            const char* from = pending_.data() + sent_;
            const size_t size = std::min(pending_.size() - sent_, kWritePiece);
            const ssize_t done = socket_output_
                                     ? ::send(out_, from, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                     : ::write(out_, from, size);
            if (done > 0) {
                sent_ += static_cast<size_t>(done);
                written_since_look_ += done;
                moved_ms_ = door_now_ms();
                continue;
            }
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            }
            lose(); // EPIPE, ECONNRESET, EIO...
            return;
        }
        if (sent_ == pending_.size()) {
            discard_pending();
        } else if (sent_ >= kWritePiece) {
            pending_.erase(0, sent_);
            sent_ = 0;
        }
    }

    int in_;
    int out_;
    bool telnet_;
    bool socket_output_;
    bool tty_ = false;
    bool carrier_ = true;
    bool signalled_input_ = false;
    int64_t last_look_ns_ = 0;
    std::string pending_;
    size_t sent_ = 0;
    int64_t moved_ms_ = 0;
    // What the kernel holds for the caller: how to ask (0: it cannot be asked),
    // what it held at the last look, what was written to it since, and when the
    // caller last took something (or output began to wait).
    unsigned long queue_request_;
    int64_t kernel_held_ = 0;
    int64_t written_since_look_ = 0;
    int64_t last_kernel_look_ms_ = 0;
    int64_t taken_ms_ = 0;
    TelnetFilter filter_;
};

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
    give_back_line();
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

// A visit over a TCP connection instead of a terminal, as a socket-mode host or
// an inetd-style BBS makes it: the program started on the accepted socket (on
// stdin/stdout, or named by KELVORA_SOCKET), the test holding the caller's end.
// Also what both kinds of visit share for reading a stream: the text a caller was
// shown, without telnet commands and escape sequences. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::e2e {

using namespace std::chrono_literals;

// The text in raw from byte from on, telnet commands and escape sequences left out.
std::string shown_text(const std::string& raw, size_t from = 0);

// The telnet commands (IAC and what follows) in raw, one string each.
std::vector<std::string> telnet_commands(const std::string& raw);

// A listening TCP socket on the loopback, on a port of the system's choosing.
class LoopbackListener {
  public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool ready() const { return fd_ >= 0; }
    int port() const { return port_; }
    // The next connection, waiting at most timeout; -1 when none came.
    int accept_one(std::chrono::milliseconds timeout = 10s);
    // A client connection to this listener (close-on-exec).
    int connect_client() const;

  private:
    int fd_ = -1;
    int port_ = 0;
};

struct SocketVisitOptions {
    std::vector<std::string> argv; // argv[0] is the program's path
    std::vector<std::string> env;  // "NAME=value", added to this process's environment
    std::string cwd;
    bool hand_over = false; // KELVORA_SOCKET names the socket; stdin/stdout are /dev/null
    // Sent back for every ENQ (Ctrl-E) the program writes; empty answers nothing.
    std::string answerback;
    // Kernel buffers of the two ends (0: the system's own), small to make a caller
    // who stops reading felt soon.
    int program_send_buffer = 0;
    int caller_receive_buffer = 0;
};

// Starts options.argv on program_end, a connected socket (closed here
// afterwards), the way a socket-mode host does; the pid, or -1.
pid_t start_on_socket(const SocketVisitOptions& options, int program_end);

class SocketVisit {
  public:
    explicit SocketVisit(const SocketVisitOptions& options);
    // A program still running is killed (SIGKILL) and reaped.
    ~SocketVisit();
    SocketVisit(const SocketVisit&) = delete;
    SocketVisit& operator=(const SocketVisit&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    int caller_fd() const { return caller_; }

    // Reads what the program sent, waiting up to wait for the first bytes.
    void pump(std::chrono::milliseconds wait = 0ms);
    const std::string& received() const { return received_; }
    std::string text(size_t from = 0) const { return shown_text(received_, from); }
    // Polls until text shows in what was received from byte from on.
    bool wait_text(std::string_view text, size_t from = 0, std::chrono::milliseconds timeout = 15s);

    // How many bytes the program sent that wait unread at the caller's end.
    size_t unread_bytes() const;

    // Sends bytes as the caller's client would; send_unread does not read first.
    void send(std::string_view bytes);
    void send_unread(std::string_view bytes);

    // The caller's end goes away: reset() with a TCP reset (RST), close() with an
    // orderly close (FIN).
    void reset();
    void close();

    void kill(int sig);
    // The exit code, 128 + the signal, or nullopt when still running after
    // timeout. keep_reading false leaves what the program sends unread.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = 10s, bool keep_reading = true);

  private:
    bool reap(bool block);
    void answer_enquiries(const char* bytes, size_t size);

    pid_t pid_ = -1;
    int caller_ = -1;
    bool closed_by_program_ = false;
    std::string answerback_;
    std::string received_;
    std::optional<int> exit_status_;
};

} // namespace kelvora::e2e

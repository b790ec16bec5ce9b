// The socket side of an end-to-end test: a loopback listener, the program started
// on the accepted connection the way a socket-mode host starts it, the caller's
// end read and written with bounded waits, and the stream read back as text.
#include "socket_visit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "child_process.h"

// A TCP connection over loopback joins the test to the program: SocketVisit keeps the caller's
// end, and start_on_socket gives the other end to a child process. Incoming bytes pass through
// pump, which stores them in received_ and answers enquiries; the waiting and sending methods call
// it so that the program's output keeps flowing. The raw stream still holds telnet commands and
// escape sequences, which shown_text removes and telnet_commands picks out, both relying on
// command_length to step over a command. A caller_ of -1 means that the caller's end is closed.
extern char** environ;

namespace kelvora::e2e {

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kWill = 251;
constexpr unsigned char kDont = 254;

// The length of the telnet command at raw[at] (raw[at] is IAC); the rest of raw
// when it is cut short.
size_t command_length(const std::string& raw, size_t at) {
    // An IAC that is the last byte received counts as a command of length 1, so callers still move
    // forward.
    if (at + 1 >= raw.size()) {
        return raw.size() - at;
    }
    const auto kind = static_cast<unsigned char>(raw[at + 1]);
    // WILL, WONT, DO and DONT are the consecutive codes 251 to 254, and each is followed by one
    // option byte. If that byte has not arrived, the length is 2.
    if (kind >= kWill && kind <= kDont) {
        return std::min<size_t>(3, raw.size() - at);
    }
    if (kind != kSb) {
        return 2;
    }
    // A subnegotiation runs up to and including IAC SE. For FF FA 18 01 FF F0 at offset 0, the
    // scan stops at i = 4 and returns 4 + 2 - 0 = 6.
    for (size_t i = at + 2; i + 1 < raw.size(); ++i) {
        if (static_cast<unsigned char>(raw[i]) == kIac) {
            if (static_cast<unsigned char>(raw[i + 1]) == kSe) {
                return i + 2 - at;
            }
            ++i; // IAC IAC inside the subnegotiation
        }
    }
    return raw.size() - at;
}

} // namespace

// Returns what a reader would see from offset from on, without telnet commands and escape
// sequences. Decoding starts afresh there, so an offset inside a sequence would show the rest of
// that sequence as text.
std::string shown_text(const std::string& raw, size_t from) {
    std::string text;
    for (size_t i = from; i < raw.size(); ++i) {
        const auto byte = static_cast<unsigned char>(raw[i]);
        if (byte == kIac) {
            // A doubled IAC is how telnet sends the data byte 0xFF, so one of the two is kept.
            if (i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) == kIac) {
                text += raw[i];
                ++i;
            } else {
                // One less than the length, because the loop's own ++i takes the last step.
                i += command_length(raw, i) - 1;
            }
            continue;
        }
        if (byte != 0x1b) {
            text += raw[i];
            continue;
        }
        // ESC [ opens a sequence that ends with a byte from 0x40 to 0x7e. In ESC[1;31mHi the scan
        // goes from index 2 to the m at 6, and the loop then continues at H. After any other ESC
        // just one more byte is dropped.
        if (i + 1 < raw.size() && raw[i + 1] == '[') {
            i += 2;
            while (i < raw.size() && (raw[i] < 0x40 || raw[i] > 0x7e)) {
                ++i; // parameters and intermediates, up to the final byte
            }
        } else {
            ++i;
        }
    }
    return text;
}

// Returns each command as its raw bytes, IAC included, in the order received. The last one may be
// incomplete if the stream ends inside it.
std::vector<std::string> telnet_commands(const std::string& raw) {
    std::vector<std::string> commands;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (static_cast<unsigned char>(raw[i]) != kIac) {
            continue;
        }
        if (i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) == kIac) {
            ++i; // a data byte 0xFF
            continue;
        }
        const size_t length = command_length(raw, i);
        commands.push_back(raw.substr(i, length));
        i += length - 1;
    }
    return commands;
}

LoopbackListener::LoopbackListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is still 0, so the kernel picks a free one and getsockname reads it
    // back. Tests that run side by side therefore do not compete for a fixed number.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int LoopbackListener::accept_one(std::chrono::milliseconds timeout) {
    pollfd ready = {fd_, POLLIN, 0};
    // The descriptor is tested first because poll ignores a negative one and would sit out the
    // whole timeout. The descriptor returned below belongs to the caller.
    if (fd_ < 0 || poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) {
        return -1;
    }
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

// Succeeds as soon as the kernel has queued the connection, even before accept_one is called. The
// caller owns the descriptor; -1 means failure, with nothing left open.
int LoopbackListener::connect_client() const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

// Takes over program_end: the test's copy is closed on every path, even when fork fails and -1 is
// returned.
pid_t start_on_socket(const SocketVisitOptions& options, int program_end) {
    if (options.argv.empty()) {
        close(program_end);
        return -1;
    }
    const int one = 1;
    // Small writes go out at once instead of being held back to be joined with later ones. The
    // option belongs to the socket, so it still holds in the child.
    setsockopt(program_end, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<std::string> argv = options.argv;
    std::vector<std::string> env_words = options.env;
    if (options.hand_over) {
        // fork keeps descriptor numbers, so the number written here is valid in the child too.
        env_words.push_back("KELVORA_SOCKET=" + std::to_string(program_end));
    }
    // All memory is allocated before the fork; between fork and execve the child makes nothing but
    // system calls.
    std::vector<std::string> env = child_environment(env_words);
    std::vector<char*> argv_pointers = pointers(argv);
    std::vector<char*> env_pointers = pointers(env);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid(); // no terminal of the test's: the socket is the caller's line
        const int null_fd = open("/dev/null", O_RDWR);
        if (options.hand_over) {
            dup2(null_fd, STDIN_FILENO);
            dup2(null_fd, STDOUT_FILENO);
            fcntl(program_end, F_SETFD, 0); // inherited across exec
        } else {
            // The copies made by dup2 do not inherit close-on-exec, so they stay open in the
            // program as its input and output.
            dup2(program_end, STDIN_FILENO);
            dup2(program_end, STDOUT_FILENO);
        }
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
            _exit(126);
        }
        // execve does not search PATH, so argv[0] must be a path, and a relative one is resolved
        // from the new directory. _exit ends a failed child without running the test's exit
        // handlers.
        execve(argv_pointers[0], argv_pointers.data(), env_pointers.data());
        _exit(127);
    }
    // If the test kept this copy open, the caller's end would never see the stream close when the
    // program exits.
    close(program_end);
    return pid;
}

SocketVisit::SocketVisit(const SocketVisitOptions& options) : answerback_(options.answerback) {
    LoopbackListener listener;
    if (!listener.ready() || options.argv.empty()) {
        return;
    }
    caller_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (caller_ < 0) {
        return;
    }
    if (options.caller_receive_buffer > 0) {
        // Set before connecting, so the window offered to the program is small too.
        setsockopt(caller_, SOL_SOCKET, SO_RCVBUF, &options.caller_receive_buffer,
                   sizeof options.caller_receive_buffer);
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(listener.port()));
    // The kernel completes the connection from the listen queue, so one thread can connect first
    // and accept afterwards. The listener closes when the constructor returns, which does not
    // disturb the accepted connection.
    if (connect(caller_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return;
    }
    const int program_end = listener.accept_one();
    if (program_end < 0) {
        return;
    }
    if (options.program_send_buffer > 0) {
        setsockopt(program_end, SOL_SOCKET, SO_SNDBUF, &options.program_send_buffer,
                   sizeof options.program_send_buffer);
    }
    pid_ = start_on_socket(options, program_end);
}

SocketVisit::~SocketVisit() {
    // A pid of -1 or 0 would make kill signal whole groups of processes, and a reaped pid may
    // already belong to another one, hence both conditions.
    if (pid_ > 0 && !exit_status_) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
    if (caller_ >= 0) {
        ::close(caller_);
    }
}

void SocketVisit::answer_enquiries(const char* bytes, size_t size) {
    if (answerback_.empty()) {
        return;
    }
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\x05') {
            // send would call pump, which calls this function again, so the reply goes out through
            // send_unread. Each ENQ byte gets one answer.
            send_unread(answerback_);
        }
    }
}

void SocketVisit::pump(std::chrono::milliseconds wait) {
    if (caller_ < 0 || closed_by_program_) {
        // With no line to wait on, the time is slept away, so loops that call pump do not spin.
        if (wait.count() > 0) {
            usleep(static_cast<useconds_t>(wait.count()) * 1000);
        }
        return;
    }
    int timeout = static_cast<int>(wait.count());
    for (;;) {
        pollfd ready = {caller_, POLLIN, 0};
        const int polled = poll(&ready, 1, timeout);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return;
        }
        char buffer[4096];
        const ssize_t got = recv(caller_, buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // Zero is an orderly close by the program; any other error, such as a reset, is taken as
        // the end of the line as well.
        if (got <= 0) {
            closed_by_program_ = true;
            return;
        }
        received_.append(buffer, static_cast<size_t>(got));
        answer_enquiries(buffer, static_cast<size_t>(got));
        // Only the first poll waits. The following rounds just drain what has already arrived.
        timeout = 0;
    }
}

bool SocketVisit::wait_text(std::string_view wanted, size_t from,
                            std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pump(20ms);
        if (text(from).find(wanted) != std::string::npos) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline || closed_by_program_ || reap(false)) {
            // The program may have written its last bytes between the pump above and its exit, so
            // they are fetched and searched once more before giving up.
            pump(0ms);
            return text(from).find(wanted) != std::string::npos;
        }
    }
}

// Counts bytes waiting in the kernel that pump has not yet fetched; 0 also when the line is
// closed.
size_t SocketVisit::unread_bytes() const {
    int count = 0;
    return caller_ >= 0 && ioctl(caller_, FIONREAD, &count) == 0 ? static_cast<size_t>(count) : 0;
}

// Fetches pending output first, so anything that arrived before these bytes were sent is already
// in received_.
void SocketVisit::send(std::string_view bytes) {
    pump(0ms);
    send_unread(bytes);
}

void SocketVisit::send_unread(std::string_view bytes) {
    size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (caller_ >= 0 && done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed line into an error instead of a SIGPIPE that
        // would end the test. A full buffer is retried for up to five seconds, after which the
        // remaining bytes are dropped.
        const ssize_t sent =
            ::send(caller_, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < deadline) {
            pollfd ready = {caller_, POLLOUT, 0};
            poll(&ready, 1, 50);
            continue;
        }
        return;
    }
}

void SocketVisit::reset() {
    if (caller_ < 0) {
        return;
    }
    // Lingering for zero seconds makes close abort the connection with a reset instead of an
    // orderly end. Setting caller_ to -1 then keeps later calls and the destructor off the
    // descriptor.
    const linger abort_on_close = {1, 0};
    setsockopt(caller_, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
    ::close(caller_);
    caller_ = -1;
}

void SocketVisit::close() {
    if (caller_ >= 0) {
        ::close(caller_);
        caller_ = -1;
    }
}

void SocketVisit::kill(int sig) {
    if (pid_ > 0 && !exit_status_) {
        ::kill(pid_, sig);
    }
}

bool SocketVisit::reap(bool block) {
    return reap_child(pid_, exit_status_, block);
}

// With keep_reading false, the program's output stays unread, so its writes can fill the buffers
// and block. On a timeout the result is empty and the program keeps running.
std::optional<int> SocketVisit::wait_exit(std::chrono::milliseconds timeout, bool keep_reading) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        if (keep_reading) {
            pump(20ms);
        } else {
            usleep(20000);
        }
    }
    if (keep_reading) {
        pump(0ms);
    }
    return exit_status_;
}

} // namespace kelvora::e2e

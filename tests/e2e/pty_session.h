// A program run under a pseudo-terminal of 80 x 25, as a caller's terminal
// program would see it: everything it writes goes through libvterm, an
// independent terminal emulator, so tests read the screen a caller would read.
// Every wait is bounded and polls with a real sleep.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace kelvora::e2e {

using namespace std::chrono_literals;

struct PtyOptions {
    std::vector<std::string> argv; // argv[0] is the program's path, used as given
    std::vector<std::string> env;  // "NAME=value", added to this process's environment
    std::string cwd;               // "" keeps the current directory
    // true: the program sends UTF-8. false: it sends CP437 bytes, which are shown
    // as a BBS terminal shows them.
    bool utf8 = true;
    // Sent back at once for every ENQ (Ctrl-E) the program writes, like a
    // terminal set up with an answer-back string; empty answers nothing.
    std::string answerback;
    int rows = 25;
    int cols = 80;
    // The program runs as the board's unprivileged user (unit/platform/board_user.h).
    bool as_board_user = false;
};

// One screen cell: its text and its colours as the PC attribute byte (low
// nibble foreground with bright, high nibble background with blink).
struct ScreenCell {
    std::string text; // UTF-8, a blank for an empty cell
    int attribute = 7;
};

class PtySession {
  public:
    // Starts the program; started() tells whether forkpty and exec succeeded.
    explicit PtySession(const PtyOptions& options);
    // A program still running is killed (SIGKILL) and reaped.
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what the program wrote, waiting up to wait for the first bytes.
    void pump(std::chrono::milliseconds wait = 0ms);

    // The screen's rows as UTF-8 with trailing blanks removed, and all of them
    // joined with '\n'.
    std::vector<std::string> rows();
    std::string row(int index); // from 0
    std::string screen_text();
    ScreenCell cell(int row, int col); // from 0
    // True when the cell shows the terminal's own default background (what a
    // reset leaves), not a colour the program chose.
    bool default_background(int row, int col);
    // The screen column (from 0) where text starts on row, or -1.
    int column_of(int row, std::string_view text);
    // The cursor position, rows and columns from 0.
    std::pair<int, int> cursor();

    // Polls until text is on the screen; false when timeout passed first or the
    // program ended without showing it.
    bool wait_for(std::string_view text, std::chrono::milliseconds timeout = 5s);

    // How many bytes the program wrote that wait unread on the terminal's side.
    size_t unread_bytes() const;

    // Everything the program wrote so far, as raw bytes.
    const std::string& output() const { return output_; }

    // Types keys (bytes as the terminal would send them).
    void send(std::string_view keys);
    // Types keys without reading what the program wrote first, as a terminal that
    // has stopped reading; gives up after a bounded wait when the program reads
    // nothing either.
    void send_unread(std::string_view keys);

    // The caller hangs up: the terminal side of the pty is closed.
    void hang_up();

    // Sends sig to the program.
    void kill(int sig);

    // Waits for the program to end: its exit code, 128 + the signal that ended
    // it, or nullopt when it was still running after timeout. keep_reading false
    // leaves what the program writes unread meanwhile.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = 5s, bool keep_reading = true);

  private:
    static void terminal_reply(const char* bytes, size_t length, void* self);
    void feed(const char* bytes, size_t length);
    bool reap(bool block);

    pid_t pid_ = -1;
    int master_ = -1;
    bool program_side_closed_ = false;
    bool utf8_ = true;
    std::string answerback_;
    int rows_ = 25;
    int cols_ = 80;
    std::optional<int> exit_status_;
    std::string output_;
    std::string held_; // the start of an escape sequence the next read completes
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
};

} // namespace kelvora::e2e

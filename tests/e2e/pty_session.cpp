// The pseudo-terminal side of an end-to-end test: forkpty, the program's bytes
// fed into libvterm (CP437 turned into the glyphs a BBS terminal draws), the
// terminal's own replies written back, and bounded polling waits.
#include "pty_session.h"

#include "unit/platform/board_user.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "child_process.h"

// Runs a program on a pseudo-terminal and keeps the screen it draws. The pump method reads the
// master descriptor and hands the bytes to feed, which keeps them raw, answers ENQ, translates
// them and writes them into libvterm. The row, cell and cursor queries look only at that
// emulator's state and read nothing from the program, so a caller has to pump first or use one of
// the waits. Replies travel back through the same descriptor. A master_ of -1 marks a closed
// terminal side, and a filled exit_status_ stops further signals to the pid.
extern char** environ;

namespace kelvora::e2e {

namespace {

// The glyphs of code page 437's upper half, as a BBS terminal draws them.
const char* const kCp437High[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

// The first byte's high bits give the length and each following byte carries six bits. For example
// 0x2588 falls in the third branch and becomes 0xe2 0x96 0x88.
void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// Direct RGB colours, the terminal's default colour and palette entries from 16 up all give
// fallback. ANSI red, index 1, becomes 4, and its bright form, index 9, becomes 4 + 8 = 12.
int pc_colour(const VTermColor& colour, int fallback) {
    if (!VTERM_COLOR_IS_INDEXED(&colour) || (colour.type & VTERM_COLOR_DEFAULT_MASK) != 0) {
        return fallback;
    }
    // ANSI orders the colours red, green, yellow; the PC blue, green, cyan.
    static const int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int index = colour.indexed.idx;
    return index < 8 ? kAnsiToPc[index] : index < 16 ? kAnsiToPc[index - 8] + 8 : fallback;
}

} // namespace

PtySession::PtySession(const PtyOptions& options)
    : utf8_(options.utf8), answerback_(options.answerback), rows_(options.rows),
      cols_(options.cols) {
    vterm_ = vterm_new(rows_, cols_);
    // The emulator is set to UTF-8 even when the program sends CP437, because feed has already
    // converted those bytes.
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_reset(screen_, 1);
    // libvterm keeps this pointer for its callback, so the session must stay at one address; the
    // deleted copy operations in the class see to that.
    vterm_output_set_callback(vterm_, &PtySession::terminal_reply, this);

    std::vector<std::string> argv = options.argv;
    // Both lists are built before the fork, so the child reaches execve without assembling
    // anything itself.
    std::vector<std::string> env = child_environment(options.env);
    std::vector<char*> argv_pointers = pointers(argv);
    std::vector<char*> env_pointers = pointers(env);
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(cols_);
    // With nothing to run, pid_ stays -1 and started() is false, but the emulator exists already
    // and the queries still work.
    if (argv.empty()) {
        return;
    }
    // The child gets the other side of the pty as its controlling terminal and its three standard
    // streams. The size is passed here so that the program's first size query already sees it.
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        // The user changes before the directory does, so cwd must be reachable for the board's
        // user. In the parent pid_ is set by then, so these failures show as exit codes 125, 126
        // and 127 from wait_exit.
        if (options.as_board_user && !become_board_user()) {
            _exit(125);
        }
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
            _exit(126);
        }
        execve(argv_pointers[0], argv_pointers.data(), env_pointers.data());
        // _exit leaves out the exit handlers and buffered output that the child inherited from the
        // test process.
        _exit(127);
    }
    if (pid_ < 0) {
        master_ = -1;
    }
}

PtySession::~PtySession() {
    // A pid that was reaped may belong to another process, hence the test of exit_status_. SIGKILL
    // cannot be caught or ignored, so the blocking reap that follows comes to an end.
    if (pid_ > 0 && !exit_status_) {
        ::kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) {
        close(master_);
    }
    vterm_free(vterm_);
}

// Static because libvterm takes a plain function pointer; self is the session given to it in the
// constructor. The answerback in feed uses it too. After hang_up the reply is dropped.
void PtySession::terminal_reply(const char* bytes, size_t length, void* self) {
    PtySession* session = static_cast<PtySession*>(self);
    if (session->master_ >= 0) {
        ssize_t ignored = write(session->master_, bytes, length);
        (void)ignored;
    }
}

void PtySession::feed(const char* bytes, size_t length) {
    // Stored before any translation, so output() shows what the program really sent, including
    // bytes that are still held back from the emulator.
    output_.append(bytes, length);
    if (!answerback_.empty()) {
        for (size_t i = 0; i < length; ++i) {
            if (bytes[i] == '\x05') {
                terminal_reply(answerback_.data(), answerback_.size(), this);
            }
        }
    }
    // BBS terminals read CSI s and CSI u as save and restore cursor; libvterm
    // takes CSI s for a margin setting, so they reach it as ESC 7 and ESC 8. A
    // sequence split between two reads waits in held_.
    std::string stream = held_ + std::string(bytes, length);
    held_.clear();
    // Only the two beginnings that could still become CSI s or CSI u are held. A read ending in
    // ESC [ followed by one starting with s is joined here and becomes ESC 7. Other unfinished
    // sequences go straight on, as libvterm keeps its own parser state between writes.
    if (stream.size() >= 1 && stream.back() == '\x1b') {
        held_ = "\x1b";
    } else if (stream.size() >= 2 && stream.compare(stream.size() - 2, 2, "\x1b[") == 0) {
        held_ = "\x1b[";
    }
    stream.resize(stream.size() - held_.size());
    std::string text;
    for (size_t i = 0; i < stream.size(); ++i) {
        // Near the end of stream compare sees fewer than three bytes and does not match, so
        // stream[i + 2] is read only when it exists.
        if (stream.compare(i, 3, "\x1b[s") == 0 || stream.compare(i, 3, "\x1b[u") == 0) {
            // The literals are split because a hex escape takes every hex digit after it, and
            // "\x1b7" would be read as one number.
            text += stream[i + 2] == 's' ? "\x1b"
                                           "7"
                                         : "\x1b"
                                           "8";
            i += 2;
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(stream[i]);
        // Byte 0xc9 picks entry 73, the double-lined upper left corner. Bytes below 0x80, control
        // codes among them, pass unchanged.
        if (!utf8_ && byte >= 0x80) {
            text += kCp437High[byte - 0x80];
        } else {
            text += static_cast<char>(byte);
        }
    }
    // libvterm can call terminal_reply from inside this call, for instance when the program asks
    // for the cursor position.
    vterm_input_write(vterm_, text.data(), text.size());
}

void PtySession::pump(std::chrono::milliseconds wait) {
    if (master_ < 0 || program_side_closed_) {
        // Nothing can arrive; the wait still passes so callers' loops sleep.
        if (wait.count() > 0) {
            usleep(static_cast<useconds_t>(wait.count()) * 1000);
        }
        return;
    }
    int timeout = static_cast<int>(wait.count());
    for (;;) {
        pollfd ready = {master_, POLLIN, 0};
        const int polled = poll(&ready, 1, timeout);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        // The wait ran out, poll failed, or there is nothing to read. A hang-up goes on to read,
        // so output left in the pty is taken before the end is noted.
        if (polled <= 0 || (ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            return;
        }
        char buffer[4096];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (got <= 0) {
            // EIO: every descriptor of the program's side is closed.
            program_side_closed_ = true;
            return;
        }
        feed(buffer, static_cast<size_t>(got));
        timeout = 0; // take whatever else is there without waiting again
    }
}

std::vector<std::string> PtySession::rows() {
    std::vector<std::string> out;
    for (int r = 0; r < rows_; ++r) {
        out.push_back(row(r));
    }
    return out;
}

std::string PtySession::row(int index) {
    std::string text;
    for (int col = 0; col < cols_; ++col) {
        VTermScreenCell cell = {};
        vterm_screen_get_cell(screen_, VTermPos{index, col}, &cell);
        // libvterm marks that column with -1. It adds no text, so a position in the returned
        // string is not a screen column.
        if (cell.chars[0] == static_cast<uint32_t>(-1)) {
            continue; // the right half of a wide character
        }
        if (cell.chars[0] == 0) {
            text += ' ';
            continue;
        }
        // A cell may hold a base character followed by combining ones; a zero ends the list early.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
            append_utf8(text, cell.chars[i]);
        }
    }
    // Only plain blanks go; the no-break space that CP437 0xff becomes stays in the text.
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::string PtySession::screen_text() {
    std::string text;
    for (const std::string& line : rows()) {
        text += line;
        text += '\n';
    }
    return text;
}

ScreenCell PtySession::cell(int row, int col) {
    VTermScreenCell cell = {};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    ScreenCell out;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0 &&
                    cell.chars[i] != static_cast<uint32_t>(-1);
         ++i) {
        append_utf8(out.text, cell.chars[i]);
    }
    if (out.text.empty()) {
        out.text.push_back(' ');
    }
    int foreground = pc_colour(cell.fg, 7);
    int background = pc_colour(cell.bg, 0);
    // Bold counts as bright and is applied before the swap below, so brightness follows the text
    // colour. Bold red on blue gives 0x1c. With reverse the foreground is 1 and the background 12,
    // which gives 0x41 and, through the bright background, 0xc1.
    if (cell.attrs.bold) {
        foreground |= 8;
    }
    if (cell.attrs.reverse) {
        std::swap(foreground, background);
    }
    out.attribute = (background & 7) << 4 | (foreground & 15);
    if (cell.attrs.blink || background >= 8) {
        out.attribute |= 0x80;
    }
    return out;
}

bool PtySession::default_background(int row, int col) {
    VTermScreenCell cell = {};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
    // Asks for libvterm's own default mark, because cell() turns a default background and a chosen
    // black alike into 0.
    return VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
}

std::pair<int, int> PtySession::cursor() {
    VTermPos position = {};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return {position.row, position.col};
}

// The search runs over rows joined by line breaks, so text that wraps onto a second row is not
// found. The screen is looked at before the clock, so even a zero timeout gets one check.
bool PtySession::wait_for(std::string_view text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pump(20ms);
        if (screen_text().find(text) != std::string::npos) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline || reap(false)) {
            // The program may have written its last bytes and ended between the pump above and
            // reap, so the screen is brought up to date once more before giving the answer.
            pump(0ms);
            return screen_text().find(text) != std::string::npos;
        }
    }
}

void PtySession::send(std::string_view keys) {
    // Taking in waiting output first lets the terminal's replies to it reach the program ahead of
    // the keys.
    pump(0ms);
    size_t done = 0;
    while (master_ >= 0 && done < keys.size()) {
        const ssize_t wrote = write(master_, keys.data() + done, keys.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return;
        }
        done += static_cast<size_t>(wrote);
    }
}

size_t PtySession::unread_bytes() const {
    int count = 0;
    return master_ >= 0 && ioctl(master_, FIONREAD, &count) == 0 ? static_cast<size_t>(count) : 0;
}

void PtySession::send_unread(std::string_view keys) {
    size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (master_ >= 0 && done < keys.size() && std::chrono::steady_clock::now() < deadline) {
        pollfd ready = {master_, POLLOUT, 0};
        // The short poll brings the loop back to its deadline while the input queue is full. A
        // byte that was not taken is tried again, as done moves only after a successful write.
        if (poll(&ready, 1, 50) <= 0 || (ready.revents & POLLOUT) == 0) {
            continue;
        }
        // One byte at a time: a terminal's input queue that is nearly full takes
        // what fits, and a write of more would wait for the program.
        const ssize_t wrote = write(master_, keys.data() + done, 1);
        if (wrote == 1) {
            ++done;
        } else if (wrote < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        }
    }
}

void PtySession::hang_up() {
    // Output written before the hang-up is saved now, since it cannot be read after the close.
    // Closing the master makes the kernel hang up the program's terminal, and master_ = -1 turns
    // later sends and reads into no-ops.
    pump(0ms);
    if (master_ >= 0) {
        close(master_);
        master_ = -1;
    }
}

void PtySession::kill(int sig) {
    if (pid_ > 0 && !exit_status_) {
        ::kill(pid_, sig);
    }
}

bool PtySession::reap(bool block) {
    return reap_child(pid_, exit_status_, block);
}

std::optional<int> PtySession::wait_exit(std::chrono::milliseconds timeout, bool keep_reading) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The program's state is checked before the deadline, so one that has already ended is
    // reported even with a zero timeout.
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        if (keep_reading) {
            pump(20ms); // a program blocked on a full terminal would never end
        } else {
            usleep(20000);
        }
    }
    if (keep_reading) {
        pump(0ms);
    }
    return exit_status_;
}

int PtySession::column_of(int row_index, std::string_view text) {
    const std::string line = row(row_index);
    const size_t at = line.find(text);
    if (at == std::string::npos) {
        return -1;
    }
    int column = 0;
    for (size_t i = 0; i < at; ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. If a three-byte
        // line glyph precedes text, at is 3 and the column is 1.
        column += (static_cast<unsigned char>(line[i]) & 0xc0) != 0x80 ? 1 : 0;
    }
    return column;
}

} // namespace kelvora::e2e

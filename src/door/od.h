// The door toolkit: everything the game says to the caller and hears back goes
// through these od_* operations. The toolkit owns the caller's link (a tty, a pipe,
// a telnet socket or an in-memory link for tests), an 80 x 25 model of the caller's
// screen, the key buffer, the session's time limits and the orderly exit.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

// Attributes are PC text attributes: bits 0-2 colour, bit 3 bright, bits 4-6
// background, bit 7 blink.
constexpr int OD_SCREEN_COLUMNS = 80;
constexpr int OD_SCREEN_ROWS = 25;
constexpr size_t OD_SCREEN_BYTES = OD_SCREEN_COLUMNS * OD_SCREEN_ROWS * 2;

// Disable flags (od_control.disable_flags).
constexpr unsigned DIS_INFOFILE = 0x0001; // do not read a drop file; the program supplies it

// Drop-file type meaning "the program supplies the user information itself".
constexpr int OD_DROPFILE_PROGRAM = 9;

// od_edit_str flags.
constexpr unsigned EDIT_FLAG_EDIT_STRING = 0x0004;  // start from the buffer's text
constexpr unsigned EDIT_FLAG_ALLOW_CANCEL = 0x0020; // Esc cancels and restores the text
constexpr unsigned EDIT_FLAG_AUTO_ENTER = 0x0080;   // accepted by itself when full
constexpr unsigned EDIT_FLAG_AUTO_DELETE = 0x0100;  // the first typed key clears the field

// od_edit_str results.
enum OdEditResult : int {
    EDIT_RETURN_ERROR = 0,
    EDIT_RETURN_CANCEL = 1,
    EDIT_RETURN_ACCEPT = 2,
};

// od_popup_menu flags.
constexpr unsigned MENU_ALLOW_CANCEL = 0x0001; // Esc returns 0

// Key codes beyond the 8-bit characters, produced by the input decoder for the
// field editor and the pop-up menu (od_get_input). od_get_key never returns them.
enum OdKey : int {
    OD_KEY_UP = 0x100,
    OD_KEY_DOWN,
    OD_KEY_LEFT,
    OD_KEY_RIGHT,
    OD_KEY_HOME,
    OD_KEY_END,
    OD_KEY_DELETE,
    OD_KEY_INSERT,
    OD_KEY_PGUP,
    OD_KEY_PGDN,
};

// Errorlevels the toolkit ends the process with on its own ways out.
constexpr int OD_ERRORLEVEL_CARRIER = 1;    // the caller's connection was lost
constexpr int OD_ERRORLEVEL_TERMINATED = 2; // the sysop ended the session (SIGTERM)
constexpr int OD_ERRORLEVEL_TIMEOUT = 3;    // the time limit ran out
constexpr int OD_ERRORLEVEL_INACTIVITY = 4; // the caller stopped typing

// od_control.od_error values.
constexpr int ERR_NONE = 0;
constexpr int ERR_NOREMOTE = 7; // the carrier test was asked of a local session

enum class OdCharSet { cp437, utf8 };
enum class OdSerialMethod { fossil, internal };

// The toolkit's control record, fields named for their roles.
struct OdControl {
    // Identity.
    char program_name[40];  // the program's title; the module name in presence files
    char user_location[26]; // shown after the caller's name (kept; no status line here)
    // The caller.
    char user_name[36];    // "first last" or "first"
    char user_handle[36];  // alias
    bool user_ansi;        // ANSI graphics
    bool user_avatar;      // AVATAR graphics
    bool user_rip;         // RIP graphics
    int user_timelimit;    // minutes left; counts down in real time after od_init
    long baud;             // 0 = local session
    int port;              // serial port number (kept for the host; no serial I/O here)
    unsigned port_address; // serial port address override
    int port_irq;          // serial interrupt line override
    OdSerialMethod serial_method;
    int node; // this node's number
    // Files.
    // Paths, each as long as the host allows.
    char info_path[PATH_MAX];    // drop-file directory: the host game's directory, ending in '/'
    char config_file[PATH_MAX];  // configuration file the toolkit reads at od_init
    char logfile_name[PATH_MAX]; // the log file
    bool config_support;         // read config_file at od_init
    bool log_support;            // keep a log
    bool logging_disabled;       // set by the DisableLogging keyword
    // Callbacks.
    void (*config_function)(char* keyword, char* value); // every configuration line
    void (*before_exit)();                               // runs exactly once on every way out
    void (*no_dropfile_function)(); // supplies the caller's data when no drop file is read
    // The program's own periodic work, run by the kernel and while a child program
    // runs, at least twice a second; it must be cheap and must not call the toolkit.
    void (*kernel_function)();
    // Behaviour.
    int dropfile_type;
    unsigned disable_flags;
    bool multiple_personality; // status line styles (no effect: there is no local console)
    char status_help[80];      // status line help text (no effect)
    bool page_pausing;         // the toolkit's own "continue?" prompt between screens
    bool rip_reset_on_clear;   // reset RIP text windows on a clear screen
    bool colour_codes;         // od_printf interprets colour names
    char colour_char;          // the colour-code character, normally '`'
    unsigned char
        box_chars[8]; // upper-left, top, upper-right, left, lower-left, lower-right, bottom, right
    bool local_mode;  // the sysop's own session (config editor)
    OdCharSet char_set;     // what goes on the wire
    int inactivity_timeout; // seconds without a key before the session ends; 0 = off
    char sysop_name[40];
    char system_name[40];
    // State.
    int od_error; // last error code
};

extern OdControl od_control;

// --- Session ----------------------------------------------------------------

// Called first thing in main: until od_init has the caller's terminal in raw
// mode, Ctrl-C and Ctrl-\ typed on it (SIGINT, SIGQUIT) do nothing; od_init gives
// the two signals back what they had.
void od_hold_break_keys();

// Starts the toolkit: opens the link (unless a test link is installed), reads the
// configuration file when config_support is on (every line reaches
// config_function; an unreadable file prints "Unable to access configuration file."
// and ends the process with errorlevel 1), opens the log and starts the clocks.
void od_init();

// Ends the session: runs before_exit exactly once, then writes to the log how it
// ended with the errorlevel the process ends with (once, the log's last line, also
// when before_exit itself calls od_exit), gives an ANSI caller's terminal its own
// colours back with the cursor shown (ESC[0m ESC[?25h, the last bytes of every
// visit, on every link; a plain caller gets no escape code), sends what waits for
// the caller (giving up on a caller who takes nothing for a second, or after a few
// seconds in all), restores the terminal and ends the process with errorlevel.
// hangup is accepted and has no further effect here.
[[noreturn]] void od_exit(int errorlevel, bool hangup);

// Periodic work: sends what waits for the caller, takes input from the link into
// the key buffer, counts the time limit and the inactivity time-out, and leads a
// lost carrier or a termination request to od_exit. Every blocking wait of the
// toolkit runs it. The inactivity time-out ends a session in which no key was
// typed for that long, and one in which the caller took nothing of what was sent
// for that long, keys or not: what waits for the caller is counted in the
// toolkit's own backlog and, where the system tells (a socket, a serial line, a
// pipe; not a pty, whose small buffer soon fills the backlog), in the kernel's
// buffers too.
void od_kernel();

// True while the caller is connected: false from the moment a hang-up signal comes
// or the link finds the line gone (end of input, EIO, a reset or broken socket).
// In a local session (baud 0) it returns false and sets od_control.od_error to
// ERR_NOREMOTE.
bool od_carrier();

// Appends "> HH:MM:SS  text" to the log. False when logging is off or failed.
bool od_log_write(const char* text);

// Runs a child program: the command line is split on blanks and its first word
// run (no shell). The child inherits the caller's connection; the terminal mode
// is handed over and taken back. Only a regular file that belongs to this user or
// root and that no other user may write is run, named through no link but theirs
// (the log says why another is not). True when the child ran, false when it could
// not be started.
bool od_spawn(const char* command_line);

// --- Output ------------------------------------------------------------------
//
// Text (od_printf, od_disp_emu, od_send_file, od_repeat) is CP437. In it the
// controls a terminal obeys (NUL, BEL, BS, TAB, LF, FF, CR, and ESC with the
// sequence it begins) go out as themselves; every other byte is a character. With
// CharSet UTF8 a character goes out as its Unicode glyph, 0x01-0x1F and 0x7F
// included (0x05 is U+2663, the club), so art drawn with those glyphs looks the
// same to every caller; on the CP437 wire every byte goes out as it stands.

// Formats, then interprets colour names between colour_char characters.
void od_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sends text whose ANSI codes are interpreted for the screen model.
void od_disp_emu(const char* text, bool remote_echo);
// Shows a file (ANSI codes interpreted), stopping at a Ctrl-Z. False when it could
// not be opened.
bool od_send_file(const char* path);
// One byte for the caller. A byte below 0x20 is a control and goes out as itself
// in every character set (the ENQ of the terminal test, a bell, a backspace): the
// screen model acts on the text controls above and draws nothing for the others.
// Any other byte is a character, as in text.
void od_putch(int ch);
void od_repeat(int ch, unsigned char times);
// ANSI callers get ESC[2J, in the plain attribute (7); plain callers a form feed.
void od_clr_scr();
// Clears from the cursor to the end of the line. The blanks are plain (attribute
// 7, neither colour nor blink), whatever the current attribute, which stays.
void od_clr_line();
// Rows and columns count from 1. Needs ANSI or AVATAR; false otherwise.
bool od_set_cursor(int row, int column);
void od_set_attrib(int attribute);
// Scrolls the rectangle up by distance lines (down when negative); the lines it
// brings in are plain blanks (attribute 7). flags unused.
bool od_scroll(int left, int top, int right, int bottom, int distance, unsigned flags);
// Draws a box with box_chars in the current attribute, clearing the inside.
bool od_draw_box(int left, int top, int right, int bottom);

// --- Windows and screen copies -------------------------------------------------

struct OdWindow;
// Saves what lies under the rectangle, draws a framed window with a centred
// title. Needs ANSI or AVATAR; nullptr otherwise.
OdWindow* od_window_create(int left, int top, int right, int bottom, const char* title,
                           int border_attribute, int title_attribute, int inside_attribute,
                           int reserved);
// Puts back what lay under the window, the cursor and the attribute. Frees it.
bool od_window_remove(OdWindow* window);
// Copies the 4000-byte screen model (character, attribute per cell).
bool od_save_screen(void* buffer);
// Repaints the caller's screen from a copy made by od_save_screen.
bool od_restore_screen(const void* buffer);

// A framed menu of items separated by '|', the hot key after '^'. Returns the
// chosen item counting from 1, 0 when cancelled (with MENU_ALLOW_CANCEL).
int od_popup_menu(const char* title, const char* text, int left, int top, int level,
                  unsigned flags);

// --- Input -------------------------------------------------------------------

// The next character from the key buffer, 0 when none (wait false). Extended
// keys are passed over.
int od_get_key(bool wait);
// Waits like mswait (T + 1 boundaries of the 18.2 Hz clock) while taking what the
// caller types into the key buffer.
void od_wait_ticks(uint16_t ms);
// Up to `waits` (at most 8) such waits back to back in one sleep, ending with the
// wait in which a key came; returns how many were spent. Where the link does not
// announce its input, a key could only be seen by looking, so one wait is spent.
int od_wait_ticks_until_key(uint16_t ms, int waits);
// The next key event: a character 1..255 or an OdKey code; 0 when none.
int od_get_input(bool wait);
// Waits for a key that matches one of keys without regard to case; returns the
// character as it stands in keys.
char od_get_answer(const char* keys);
void od_clear_keybuffer();
// Reads a line of at most max_length characters in min_char..max_char, echoing
// what it accepts; ends on Enter with "\n\r".
void od_input_str(char* buffer, int max_length, unsigned char min_char, unsigned char max_char);
// Edits buffer in a field at row/column. format holds one '?' per position.
int od_edit_str(char* buffer, const char* format, int row, int column, int normal_attribute,
                int highlight_attribute, char blank, unsigned flags);

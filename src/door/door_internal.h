// What the toolkit's own files share and nobody outside src/door may use: the
// caller's link, the screen model, the single output funnel, the clock and the exit
// hook. The public interface is od.h; tests reach the rest through memory_link.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "door/screen_model.h"

// The byte pipe to the caller. Implementations: the stdio link (tty, pipe or
// telnet socket) in stdio_link.cpp and the memory link in memory_link.cpp.
class Link {
  public:
    virtual ~Link() = default;
    // Reads what is available into buf, waiting at most timeout_ms for the first
    // byte (0: do not wait). Returns the count (0 when nothing came), or -1 when the
    // carrier is gone (end of input, EIO, hang-up). Telnet commands are already
    // removed and CR NUL / CR LF are left for the key decoder.
    virtual int read(unsigned char* buf, int size, int timeout_ms) = 0;
    // Takes bytes for the caller (telnet links double 0xFF) and sends what the line
    // takes now; the rest waits in the link's backlog. Never blocks. Errors mark the
    // carrier lost.
    virtual void write(const unsigned char* buf, size_t size) = 0;
    virtual bool carrier() const = 0;
    // The line is known to be gone (a hang-up signal): carrier() is false from now
    // on and nothing more is sent.
    virtual void drop() = 0;
    // Bytes written and not yet taken by the line.
    virtual size_t backlog() const { return 0; }
    // When the backlog last moved, or began (door_now_ms time): how long the caller
    // has read nothing of it. Meaningless while the backlog is empty.
    virtual int64_t backlog_moved_ms() const { return 0; }
    // How long (milliseconds, at now_ms) the caller has taken nothing of what waits
    // for them: 0 while nothing waits. What waits is the backlog and, where the
    // system tells, what the kernel still holds of what was written. The kernel is
    // asked at most about once a second, and only while it may hold something;
    // look_now asks it whatever the last look (before acting on a long wait).
    virtual int64_t unread_ms(int64_t now_ms, bool look_now) {
        (void)look_now;
        return backlog() == 0 ? 0 : now_ms - backlog_moved_ms();
    }
    // Sleeps at most timeout_ms while the line takes more of the backlog; returns
    // sooner when input may have come, a signal arrived or the backlog is sent.
    virtual void drain(int timeout_ms) { (void)timeout_ms; }
    // False only when the link knows nothing has come in since the last read (it is
    // told of input by a signal); true when something may have, or it cannot know.
    virtual bool may_have_input() const { return true; }
    // True when input is announced (may_have_input can say false): a wait may
    // then sleep through until it is told of a key.
    virtual bool announces_input() const { return false; }
    // Gives the terminal back in its original mode (around od_spawn and at exit).
    virtual void suspend() {}
    // Takes the terminal again after suspend.
    virtual void resume() {}
    // The descriptors a child program inherits as its stdin/stdout (-1: none).
    virtual int child_input_fd() const { return -1; }
    virtual int child_output_fd() const { return -1; }
};

// The installed link; nullptr before od_init (then output is only modelled).
Link* door_link();
void door_install_link(std::unique_ptr<Link> link);

// The model of the caller's screen, updated by everything sent.
ScreenModel& door_screen();

// The one way out for bytes meant for the caller: interprets them in the screen
// model, translates CP437 to UTF-8 when the character set asks for it, and queues
// them for the link. Owned by output.cpp.
void door_write(const char* bytes, size_t size);
// Sends what door_write queued. Called by od_kernel, before every wait and at exit.
// A caller far behind (a long backlog) is waited for, the kernel still at work.
void door_flush();
// The same, waiting until the caller has taken everything (before a child program
// writes to the same line).
void door_flush_all();

// Bytes for the caller's terminal only: the screen model does not see them (the
// toolkit's notices over the bottom row).
void door_send_unmodelled(const char* bytes, size_t size);
// Gives an ANSI caller's terminal its own colours (SGR 0) and a visible cursor
// back, once per session: the last thing the exit path sends. Plain callers get
// nothing.
void door_send_terminal_reset();
// The SGR sequence that sets attribute from whatever the terminal had.
std::string door_attribute_codes(int attribute);
// The terminal's attribute is no longer the model's: the next change is sent in
// full, even to the same attribute.
void door_forget_attribute();

// Milliseconds on a monotonic clock; tests may replace it.
int64_t door_now_ms();

// Sends SGR codes to go from the current attribute to attribute (nothing for
// plain callers). Owned by output.cpp.
void door_change_attribute(int attribute);

// Blank screen model, attribute 7, empty output queue (output.cpp; used by
// od_reset_for_tests).
void door_reset_output();

// Puts od_control back to its defaults (control.cpp; used by od_reset_for_tests).
void door_reset_control();

// True when the caller's terminal takes ANSI codes: od_control.user_ansi,
// user_avatar or user_rip (output.cpp).
bool door_ansi_caller();

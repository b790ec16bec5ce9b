// What the toolkit's runtime files share among themselves and nobody outside
// src/door may use: feeding the key buffer, the session's clocks and signals, the
// exit state, the log and the stdio link.
#pragma once

#include <cstdint>
#include <memory>

#include "door/door_internal.h"

// --- keyboard.cpp ---
// Takes what the link has (waiting at most timeout_ms for it) through the input
// decoder into the key buffer. False once the carrier is gone; then everything the
// decoder held back has been settled into the buffer.
bool door_take_input(int timeout_ms);
// When the caller last typed a key (door_now_ms time).
int64_t door_last_key_ms();
// Restarts the inactivity clock (at od_init and after a child program).
void door_note_activity();
// Empty key buffer, fresh decoder, carrier not yet lost.
void door_reset_keyboard();
// The caller is gone (a hang-up signal): no more input is taken, the link sends
// nothing more and od_carrier() says so from now on.
void door_lose_carrier();
// True once the carrier was found lost, by a read or by door_lose_carrier.
bool door_carrier_lost();

// --- kernel.cpp ---
// What od_kernel does after sending what waits: the signals, the carrier and the
// caller's keys, the time limit and the inactivity time-out (keys typed, and
// output read); may end the session through od_exit. Run by od_kernel, and by an
// output wait, which must not send.
void door_kernel_duties();
// Installs the SIGHUP/SIGTERM handlers and ignores SIGPIPE.
void door_install_signals();
// Starts the time limit from od_control.user_timelimit and the inactivity clock.
void door_start_clocks();
// Clocks stopped, no signal pending, the real clock.
void door_reset_kernel();
// The hang-up or termination signal waiting for the kernel (SIGHUP first), or 0.
int door_pending_signal();
// Marks the time a child program runs (od_spawn): the parent then only waits, and
// a second signal does not count as a stuck process.
void door_set_child_running(bool running);

// --- notice.cpp ---
// Shows one of the toolkit's own notices (time left, inactivity, the end of the
// session), one line of text. An ANSI caller gets it over the bottom row with a
// bell, the screen model, the cursor and the colours untouched, and the row is
// painted back from the model some seconds later (unless last: the session ends
// with it); a plain caller gets a line of its own.
void door_show_notice(const char* text, bool last);
// Paints the row back once its time is up; run by the kernel.
void door_notice_tick(int64_t now_ms);
// The whole screen scrolled up by lines since the notice was shown: it has moved
// up on the caller's screen (door_write tells).
void door_notice_scrolled(int lines);
// No notice showing.
void door_reset_notice();

// --- session.cpp ---
// True from the moment od_exit starts: the kernel then no longer ends the session
// on its own, and key waits with no carrier return at once.
bool door_exiting();
// The toolkit's own ways out: od_exit with the reason written to the log.
[[noreturn]] void door_exit_for(const char* reason, int errorlevel);
// True during the exit path once its own output has had its time: the caller took
// nothing of it for a second, or it has waited a few seconds in all. Output waits
// then give up.
bool door_exit_output_spent();
// Ends the process with errorlevel (or calls the test hook). Nothing else is done.
[[noreturn]] void door_end_process(int errorlevel);

// --- log.cpp ---
// Opens the log (with its session header line) when logging is on. False when it
// is off or the file cannot be opened.
bool door_open_log();
void door_close_log();

// --- stdio_link.cpp ---
// The link over standard input/output: a socket named by KELVORA_SOCKET, else
// stdin/stdout (a tty in raw mode, a socket as a telnet stream, or a pipe).
std::unique_ptr<Link> door_make_stdio_link();
// Gives SIGINT and SIGQUIT back what they had before od_hold_break_keys.
void door_release_break_keys();
// Gives a tty put in raw mode its own mode back; safe inside a signal handler.
void door_restore_terminal_from_signal();

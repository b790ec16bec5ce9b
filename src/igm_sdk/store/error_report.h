// Errors the program tells the caller of go to the door log as well, so the sysop
// can tell afterwards what went wrong, on which node and when.
#pragma once

#include <string>

namespace kelvora {

// Prints the formatted text on the caller's screen as it stands and writes it to
// the log as one line: colour codes, control characters and line ends left out.
void report_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A file that could not be opened: screen_format (one %s, the path) on the screen,
// the log line "ERROR Opening: <path>", and log_refusal's line after it.
void report_open_failure(const std::string& path,
                         const char* screen_format = "`Bright Red`ERROR OPENING %s\n\r");

// When the last open of path was refused for what stands there, says why in the
// log: "<path> is a symbolic link, which is never followed", "<path> is not a
// regular file". Nothing when the open failed for another reason. Callers with
// their own failure texts call it after them.
void log_refusal(const std::string& path);

} // namespace kelvora

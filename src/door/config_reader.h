// The toolkit's configuration reader: the line rules of the configuration file,
// the toolkit's own keywords, and every line handed on to the program's handler.
#pragma once

#include <climits>
#include <cstddef>

// Characters of a keyword that are kept.
constexpr size_t kConfigKeywordMax = 32;
// Longest line read: a keyword and any path the host allows fit. The rest of a
// longer line is ignored.
constexpr size_t kConfigLineMax = PATH_MAX + 2 * kConfigKeywordMax;

struct ConfigLine {
    char keyword[kConfigKeywordMax + 1]; // upper case
    char value[kConfigLineMax + 1];      // blanks and tabs trimmed at both ends
};

// Parses one line (at most kConfigLineMax of its bytes count): cut at the first
// ';', CR, LF or NUL; leading blanks and tabs skipped; the first word is the
// keyword, upper-cased and cut to kConfigKeywordMax characters; the value is the
// rest after the blanks and tabs that follow it, trailing blanks and tabs removed.
// False when nothing is left of the line (empty, blank or only a comment).
bool parse_config_line(const char* line, size_t length, ConfigLine* out);

// Applies a line to od_control when its keyword is one of the toolkit's own:
// SYSOPNAME, SYSTEMNAME, BBSDIR (a trailing '/' added), DISABLELOGGING,
// LOGFILENAME, INACTIVITYTIMEOUT (seconds, kept within 0 to one day), CHARSET (UTF8 or
// CP437). A BBSDIR or LOGFILENAME longer than any path the host allows is never
// cut: it is refused with a message on standard error and the path in force is
// kept. True when it was one of them.
bool apply_toolkit_setting(const ConfigLine& line);

// Reads the file line by line, no further than its size at the open: each setting
// is applied to od_control, then its keyword and value go to
// od_control.config_function, in file order. False when the file cannot be opened,
// or is not a regular file (a FIFO, device or directory is never read).
bool door_read_config(const char* path);

// The configuration reader: splitting a line into keyword and value, the table of
// the toolkit's own keywords, and the pass over the file.
#include "door/config_reader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "door/od.h"
#include "platform/regular_file.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool ends_line(char c) {
    return c == ';' || c == '\r' || c == '\n' || c == '\0';
}

// A text too long for its field is cut to size - 1 characters and still ends in a NUL. The path
// setters check the length first, because a cut path would name another file.
void copy_text(char* target, size_t size, const char* text) {
    std::snprintf(target, size, "%s", text);
}

void set_sysop_name(const char* value) {
    copy_text(od_control.sysop_name, sizeof od_control.sysop_name, value);
}

void set_system_name(const char* value) {
    copy_text(od_control.system_name, sizeof od_control.system_name, value);
}

// A path that does not fit its field names another file than the one meant, so
// it is not used.
void refuse_path(const char* keyword) {
    std::fprintf(stderr, "%s in the configuration file is longer than a path may be; not used.\n",
                 keyword);
}

// The host directory always ends in '/'; an empty value keeps the one given on
// the command line.
void set_bbs_dir(const char* value) {
    const size_t length = std::strlen(value);
    if (length == 0) {
        return;
    }
    const bool has_separator = value[length - 1] == '/';
    // The field must hold the path, a '/' if one is missing, and the NUL. In a field of 10 bytes,
    // 8 characters without a '/' fit (9 < 10), and 9 do not (10 >= 10).
    if (length + (has_separator ? 0 : 1) >= sizeof od_control.info_path) {
        refuse_path("BBSDir");
        return;
    }
    std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s%s", value,
                  has_separator ? "" : "/");
}

// The keyword alone switches logging off; its value is not read.
void disable_logging(const char*) {
    od_control.logging_disabled = true;
}

void set_log_file_name(const char* value) {
    if (std::strlen(value) >= sizeof od_control.logfile_name) {
        refuse_path("LogFileName");
        return;
    }
    copy_text(od_control.logfile_name, sizeof od_control.logfile_name, value);
}

// The range is checked while the number is still a long, before it is narrowed to int. Text that
// does not begin with a number gives 0, and one too large for a long comes back as the largest
// long and ends at 86400.
void set_inactivity_timeout(const char* value) {
    const long seconds = std::strtol(value, nullptr, 10);
    od_control.inactivity_timeout = seconds < 0       ? 0
                                    : seconds > 86400 ? 86400
                                                      : static_cast<int>(seconds);
}

// Any other value leaves the character set in force.
void set_char_set(const char* value) {
    if (strcasecmp(value, "UTF8") == 0 || strcasecmp(value, "UTF-8") == 0) {
        od_control.char_set = OdCharSet::utf8;
    } else if (strcasecmp(value, "CP437") == 0) {
        od_control.char_set = OdCharSet::cp437;
    }
}

struct ToolkitKeyword {
    const char* keyword; // upper case, as the parser leaves it
    void (*apply)(const char* value);
};
// apply_toolkit_setting compares exactly, so a keyword added here must be in upper case and no
// longer than kConfigKeywordMax, or no parsed line can match it.
constexpr ToolkitKeyword kToolkitKeywords[] = {
    {"SYSOPNAME", set_sysop_name},
    {"SYSTEMNAME", set_system_name},
    {"BBSDIR", set_bbs_dir},
    {"DISABLELOGGING", disable_logging},
    {"LOGFILENAME", set_log_file_name},
    {"INACTIVITYTIMEOUT", set_inactivity_timeout},
    {"CHARSET", set_char_set},
};

} // namespace

// Works by narrowing the range from at to end. The line "  BBSDir  /srv/bbs ; home" gives the
// keyword "BBSDIR" and the value "/srv/bbs". When it returns false, out has not been written to.
bool parse_config_line(const char* line, size_t length, ConfigLine* out) {
    if (length > kConfigLineMax) {
        length = kConfigLineMax;
    }
    size_t end = 0;
    while (end < length && !ends_line(line[end])) {
        ++end;
    }
    size_t at = 0;
    while (at < end && is_blank(line[at])) {
        ++at;
    }
    if (at == end) {
        return false;
    }
    size_t kept = 0;
    // The whole word is passed over even after the keyword is full, so its surplus characters do
    // not turn up in the value.
    for (; at < end && !is_blank(line[at]); ++at) {
        if (kept < kConfigKeywordMax) {
            out->keyword[kept++] =
                static_cast<char>(std::toupper(static_cast<unsigned char>(line[at])));
        }
    }
    out->keyword[kept] = '\0';
    while (at < end && is_blank(line[at])) {
        ++at;
    }
    // Stopping at at leaves an empty value for a line with a keyword alone.
    while (end > at && is_blank(line[end - 1])) {
        --end;
    }
    // The length was held to kConfigLineMax above, so the value and its NUL fit the field.
    std::memcpy(out->value, line + at, end - at);
    out->value[end - at] = '\0';
    return true;
}

bool apply_toolkit_setting(const ConfigLine& line) {
    for (const ToolkitKeyword& entry : kToolkitKeywords) {
        if (std::strcmp(entry.keyword, line.keyword) == 0) {
            entry.apply(line.value);
            return true;
        }
    }
    return false;
}

bool door_read_config(const char* path) {
    // A sysop may keep the file elsewhere behind a link of their own, or root's.
    FILE* file = fopen_regular_file(path, "r", Links::owned_by_user_or_root);
    if (file == nullptr) {
        return false;
    }
    // Counts down with every byte read, so lines appended while the file is being read are not
    // followed.
    long long left = open_file_size(fileno(file));
    // Holds no closing NUL; parse_config_line goes by the length passed with it.
    char text[kConfigLineMax];
    for (;;) {
        // One line: its first kConfigLineMax bytes count, the rest is passed over.
        size_t length = 0;
        bool line_ended = false;
        while (left > 0) {
            const int c = std::getc(file);
            if (c == EOF) {
                left = 0;
                break;
            }
            --left;
            if (c == '\n') {
                line_ended = true;
                break;
            }
            if (length < sizeof text) {
                text[length++] = static_cast<char>(c);
            }
        }
        // Tells the end of the file from an empty line: an empty line still had its newline, so
        // the pass goes on to the next one.
        if (!line_ended && length == 0) {
            break;
        }
        ConfigLine line;
        if (parse_config_line(text, length, &line)) {
            apply_toolkit_setting(line);
            if (od_control.config_function != nullptr) {
                // The program's handler gets every parsed line, the toolkit's own keywords
                // included. Both strings lie in the ConfigLine of this pass, so a handler that
                // needs them later must copy them.
                od_control.config_function(line.keyword, line.value);
            }
        }
        // A last line without a newline has been handled by now, and nothing follows it.
        if (!line_ended) {
            break;
        }
    }
    std::fclose(file);
    return true;
}

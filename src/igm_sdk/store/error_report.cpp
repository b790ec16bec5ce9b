// The screen text and its log line: one formatting, the log's copy without the
// colour codes and line ends that only mean something on the caller's screen.
#include "igm_sdk/store/error_report.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "door/colour_codes.h"
#include "door/od.h"
#include "platform/formatted.h"
#include "platform/regular_file.h"

namespace kelvora {

namespace {

// Each control character (line ends among them) becomes a blank, and blanks at
// either end go: the log keeps one line per entry.
std::string log_line_of(const std::string& shown) {
    std::string line;
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        line.push_back(byte < 0x20 || byte == 0x7F ? ' ' : c);
    }
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// The reason an opener refused path, as its own log line.
void log_why(const std::string& path, Refusal refusal) {
    const std::string why = refusal_sentence(path, refusal);
    if (!why.empty()) {
        od_log_write(why.c_str());
    }
}

} // namespace

void report_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vformatted(format, args);
    va_end(args);
    od_printf("%s", text.c_str());
    const std::string line =
        log_line_of(without_colour_codes(text.c_str(), od_control.colour_char));
    if (!line.empty()) {
        od_log_write(line.c_str());
    }
}

void report_open_failure(const std::string& path, const char* screen_format) {
    // Taken first: a refusal of the log's own file, on its first write, would
    // take its place.
    const Refusal refusal = refusal_of(path);
    od_printf(screen_format, path.c_str());
    od_log_write(("ERROR Opening: " + path).c_str());
    log_why(path, refusal);
}

void log_refusal(const std::string& path) {
    log_why(path, refusal_of(path));
}

} // namespace kelvora

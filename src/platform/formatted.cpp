// printf formatting: a short text in one pass, a longer one measured first, then
// written whole.
#include "platform/formatted.h"

#include <cstdio>

std::string vformatted(const char* format, va_list args) {
    if (format == nullptr) {
        return "";
    }
    // Most texts are a line or less: formatted once into a buffer on the stack,
    // and only a longer one a second time at its measured length.
    char line[512];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(line, sizeof line, format, again);
    va_end(again);
    if (length <= 0) {
        return "";
    }
    if (static_cast<size_t>(length) < sizeof line) {
        return std::string(line, static_cast<size_t>(length));
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    va_copy(again, args);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformatted(format, args);
    va_end(args);
    return text;
}

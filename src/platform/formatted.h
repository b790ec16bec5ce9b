// printf formatting into a string of whatever length the result has: texts built
// from paths and names have no fixed size.
#pragma once

#include <cstdarg>
#include <string>

// format filled with the arguments of args, whole ("" when format is nullptr or
// the formatting fails). args is left to the caller to end.
std::string vformatted(const char* format, va_list args);

// The same with the arguments given directly.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

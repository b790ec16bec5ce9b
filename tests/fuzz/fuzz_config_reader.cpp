// Fuzzes configuration lines: every line of the data is parsed and applied the
// way the reader does it; keyword and value must keep their shape.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "door/config_reader.h"
#include "door/od.h"

namespace {

// Traps unless a parsed line has a non-empty keyword and both texts fit their limits; strnlen
// stops at the array's end, so a missing terminator cannot cause an overread here.
void check_line(const ConfigLine& line) {
    const size_t keyword = strnlen(line.keyword, sizeof line.keyword);
    const size_t value = strnlen(line.value, sizeof line.value);
    if (keyword == 0 || keyword > kConfigKeywordMax || value > kConfigLineMax) {
        __builtin_trap();
    }
    for (size_t i = 0; i < keyword; ++i) {
        const char c = line.keyword[i];
        // The cast matters: islower is undefined for a negative char, which bytes above 0x7F can
        // be.
        if (c == ' ' || c == '\t' || c == ';' || std::islower(static_cast<unsigned char>(c))) {
            __builtin_trap();
        }
    }
    // An empty value is allowed, and testing for it first keeps value - 1 from wrapping.
    if (value > 0 && (line.value[0] == ' ' || line.value[0] == '\t' ||
                      line.value[value - 1] == ' ' || line.value[value - 1] == '\t')) {
        __builtin_trap();
    }
    if (std::memchr(line.value, ';', value) || std::memchr(line.value, '\r', value) ||
        std::memchr(line.value, '\n', value)) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    while (start < size) {
        const void* end = std::memchr(text + start, '\n', size - start);
        // A last line without a newline runs to the end of the data.
        const size_t length = end ? static_cast<const char*>(end) - (text + start) : size - start;
        ConfigLine line;
        if (parse_config_line(text + start, length, &line)) {
            check_line(line);
            apply_toolkit_setting(line);
            // od_control outlives each line and input, so this also checks a path set earlier; a
            // length equal to the array's size means no terminator.
            const size_t path = strnlen(od_control.info_path, sizeof od_control.info_path);
            if (path == sizeof od_control.info_path ||
                (path > 0 && od_control.info_path[path - 1] != '/')) {
                __builtin_trap();
            }
        }
        // Steps over the newline: "ab\ncd" gives starts 0 and 3, then 6, past size 5, which ends
        // the loop.
        start += length + 1;
    }
    return 0;
}

// The host's node information file is written by another program: any bytes must
// read into bounded, terminated fields, and what is read must apply to the
// session without fault.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/session/node_info.h"

using namespace kelvora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) {
        return 0;
    }
    NodeInfoLines lines;
    read_node_info_lines(file, &lines);
    std::fclose(file);
    const char* texts[] = {lines.rip,       lines.fairy,      lines.alias,       lines.first_name,
                           lines.last_name, lines.com_method, lines.status_line, lines.clean_mode};
    for (const char* text : texts) {
        (void)std::strlen(text);
    }
    apply_node_info_to_lord(lines);
    if (std::strlen(lord.first_name) >= sizeof lord.first_name ||
        std::strlen(od_control.user_handle) >= sizeof od_control.user_handle) {
        __builtin_trap();
    }
    return 0;
}

// Cleaning a text that came from another node before it is shown: the control
// bytes go, the line ends that texts carry and the colour codes stay.
#include "igm_sdk/nodes/received_text.h"

#include "door/sequence_bytes.h"

namespace kelvora {

namespace {

constexpr unsigned char kDelete = 0x7F;

bool is_control(unsigned char byte) {
    return byte < 0x20 || byte == kDelete || opens_terminal_sequence(byte);
}

} // namespace

void drop_control_bytes(char* text, bool keep_line_ends) {
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (keep_line_ends && in[0] == '\n' && in[1] == '\r') {
            *out++ = *in++;
            *out++ = *in;
            continue;
        }
        if (!is_control(static_cast<unsigned char>(*in))) {
            *out++ = *in;
        }
    }
    *out = '\0';
}

} // namespace kelvora

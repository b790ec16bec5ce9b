// Fuzzes the telnet negotiation: whatever a client sends, in whatever pieces,
// the toolkit's answers are whole commands, never more than three bytes for each
// byte the client sent, and never more in all than its limit of answers allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/telnet_filter.h"

namespace {

using namespace telnet;

// The ways the toolkit may answer: a three-byte command, or its question for
// the terminal type.
size_t whole_command_at(const std::string& replies, size_t at) {
    const auto byte = [&replies](size_t i) { return static_cast<unsigned char>(replies[i]); };
    if (at + 3 <= replies.size() && byte(at) == kIac && byte(at + 1) >= kWill &&
        byte(at + 1) <= kDont) {
        return 3;
    }
    if (replies.compare(at, 6, "\xff\xfa\x18\x01\xff\xf0") == 0) {
        return 6;
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    TelnetFilter filter;
    std::string replies = filter.start();
    const size_t offers = replies.size();
    // The first byte cuts the rest into pieces of that many bytes (at least one).
    const size_t piece = data[0] == 0 ? 1 : data[0];
    std::vector<unsigned char> bytes(data + 1, data + size);
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t length = bytes.size() - at < piece ? bytes.size() - at : piece;
        if (filter.filter(bytes.data() + at, length, replies) > length) {
            std::abort();
        }
    }
    if (replies.size() - offers > 3 * bytes.size()) {
        std::abort();
    }
    // Six answers, of at most 9 bytes each (a DO with its question), for each side
    // of each of 256 options.
    if (replies.size() - offers > 256 * 2 * 6 * 9) {
        std::abort();
    }
    for (size_t at = 0; at < replies.size();) {
        const size_t length = whole_command_at(replies, at);
        if (length == 0) {
            std::abort();
        }
        at += length;
    }
    return 0;
}

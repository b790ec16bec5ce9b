// Fuzzes the telnet negotiation: whatever a client sends, in whatever pieces,
// the toolkit's answers are whole commands, never more than three bytes for each
// byte the client sent, and never more in all than its limit of answers allows.
// And what goes back in the mode the negotiation left: the data escaped reads back
// as it was, with no CR alone outside BINARY and nothing added but 0xFF's double
// in BINARY.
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

// The client's data sent back escaped: IAC IAC reads as 0xFF and, outside
// BINARY, CR NUL as CR; a CR outside BINARY is never alone.
void check_escaped(const TelnetFilter& filter, const std::string& data) {
    const bool binary = filter.us(kBinary) == TelnetFilter::Side::yes;
    const std::string wire =
        filter.escape(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    std::string read_back;
    size_t doubled = 0;
    for (size_t i = 0; i < wire.size(); ++i) {
        const auto byte = static_cast<unsigned char>(wire[i]);
        read_back.push_back(wire[i]);
        if (byte == kIac) {
            if (i + 1 >= wire.size() || static_cast<unsigned char>(wire[i + 1]) != kIac) {
                std::abort();
            }
            ++i;
            ++doubled;
        } else if (byte == '\r' && !binary) {
            if (i + 1 >= wire.size() || (wire[i + 1] != '\n' && wire[i + 1] != '\0')) {
                std::abort();
            }
            if (wire[i + 1] == '\0') {
                ++i;
            }
        }
    }
    if (read_back != data || (binary && wire.size() != data.size() + doubled)) {
        std::abort();
    }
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
    std::string kept;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const size_t length = bytes.size() - at < piece ? bytes.size() - at : piece;
        const size_t data_left = filter.filter(bytes.data() + at, length, replies);
        if (data_left > length) {
            std::abort();
        }
        kept.append(reinterpret_cast<const char*>(bytes.data() + at), data_left);
    }
    check_escaped(filter, kept);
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

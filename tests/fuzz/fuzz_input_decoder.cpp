// Fuzzes what a caller's terminal may send: the telnet filter, then the input
// decoder with arrival times taken from the data, in both character sets. Every
// key event must be a character 1..255 or one of the toolkit's key codes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "door/key_decoder.h"
#include "door/od.h"
#include "door/telnet_filter.h"

namespace {

bool is_key_event(int key) {
    return (key >= 1 && key <= 0xFF) || (key >= OD_KEY_UP && key <= OD_KEY_PGDN);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool utf8 = data[0] & 1;
    std::vector<unsigned char> bytes(data + 1, data + size);
    TelnetFilter filter;
    // Filtered in two reads, so that commands split between reads are exercised.
    const size_t half = bytes.size() / 2;
    std::string replies;
    const size_t first = filter.filter(bytes.data(), half, replies);
    const size_t second = filter.filter(bytes.data() + half, bytes.size() - half, replies);
    if (first > half || second > bytes.size() - half) {
        __builtin_trap();
    }

    KeyDecoder decoder;
    decoder.set_utf8(utf8);
    std::vector<int> keys;
    int64_t now = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Every other byte is the pause before the next one, in milliseconds.
        now += bytes[i + 1] & 0x7F;
        decoder.feed(bytes[i], now, keys);
        if (bytes[i + 1] & 0x80) {
            decoder.idle(now + (bytes[i + 1] & 0x7F), keys);
        }
    }
    decoder.finish(keys);
    if (decoder.pending()) {
        __builtin_trap();
    }
    for (int key : keys) {
        if (!is_key_event(key)) {
            __builtin_trap();
        }
    }
    return 0;
}

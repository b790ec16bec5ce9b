// The bytes that open a control sequence on a terminal in 8-bit mode (xterm
// outside UTF-8, the Linux console): in CP437 they are the letters É ÿ ¢ ¥ ₧ ƒ,
// on such a terminal DCS, SOS, CSI, OSC, PM and APC, which take the bytes after
// them as a command. No text a caller types, nor one another node sends, may hold
// them; the other CP437 letters of 0x80-0x9F open nothing and are kept.
#pragma once

#include <algorithm>
#include <iterator>

inline constexpr unsigned char kSequenceOpeners[] = {0x90, 0x98, 0x9B, 0x9D, 0x9E, 0x9F};

constexpr bool opens_terminal_sequence(unsigned char byte) {
    return std::find(std::begin(kSequenceOpeners), std::end(kSequenceOpeners), byte) !=
           std::end(kSequenceOpeners);
}

// The art archives' scrambling scheme. Deciphering a line: add kArtAddend to every
// byte, exchange the bytes of each pair in the first kArtSwapBlock bytes of the
// buffer, reverse the string, drop one trailing blank. The encoder (kelvart) does
// the inverse steps in reverse order.
#pragma once

#include <cstddef>
#include <string>

namespace kelvora {

constexpr unsigned char kArtAddend = 0x12;
constexpr size_t kArtSwapBlock = 4;
constexpr size_t kArtLineMax = 261; // characters of one stored line

// Deciphers one NUL-terminated line in place. The buffer must hold at least
// kArtSwapBlock + 1 bytes.
void HelpDecrypt(char* line);

// Enciphers a plain line for an archive, so that HelpDecrypt gives plain back
// (adding the one trailing blank the decipherer drops where plain ends in a
// blank, or where the bare form cannot be stored). Returns false, leaving out
// untouched, when the line cannot be stored: it is empty or holds a NUL, or its
// enciphered form would be shorter than the swapped block, longer than
// kArtLineMax, hold a NUL or a line end, begin with white space or with "@#", or
// end in a CR. Line ends inside plain are art (ANSI and RIP topics carry them).
bool encipher_art_line(const std::string& plain, std::string* out);

} // namespace kelvora

// Cutting a topic's art into the lines an archive stores. Plain text keeps one
// stored line per screen line; ANSI and RIP art is one stream, cut wherever the
// pieces can be stored, preferably after a line end and never inside an escape
// sequence when that can be helped (a key may stop the display between pieces).
#pragma once

#include <string>
#include <vector>

namespace kelvart {

struct SplitError {
    size_t line = 0; // the source line at fault, from 1
    std::string reason;
};

// Enciphered lines for plain-text art, one per line of text (CR LF or LF). A line
// the archive cannot carry as it stands gets trailing blanks, which look the
// same; a line that still cannot be stored is an error.
bool split_ascii(const std::string& text, std::vector<std::string>* stored, SplitError* error);

// Enciphered pieces for ANSI or RIP art whose deciphered texts, joined, give text
// back exactly. An error when no cut works (a byte the scheme cannot carry).
bool split_stream(const std::string& text, std::vector<std::string>* stored, SplitError* error);

} // namespace kelvart

// The art archives' line format, read the way the display reads it: stored lines
// of at most kArtLineMax characters with CR LF or LF line ends, every run of
// white space after a line skipped, key lines "@#" + the enciphered topic name,
// and the archive ending at the end of the file or at a line with nothing in it
// (which only the very first line can be). kelvart lists and shows topics with it.
#pragma once

#include <cstdio>

#include "igm_sdk/screen/art_cipher.h"

namespace kelvora {

constexpr size_t kArtLineBuffer = kArtLineMax + 1;
constexpr size_t kArtTopicMax = 15; // characters of a topic name

using ArtLine = char[kArtLineBuffer];

// Reads the next stored line into line, NUL-terminated and the rest of the buffer
// zeroed; what a longer line holds past kArtLineMax characters is dropped. False
// at the end of the archive. A truncated or corrupt archive only ever ends early.
bool read_art_line(FILE* archive, ArtLine& line);

// True for a key line.
bool is_art_key_line(const char* line);

// Deciphers the topic name of a key line in place and returns it (it starts at
// line + 2).
const char* decipher_art_key(ArtLine& line);

// Reads up to the key line of topic (compared without regard to case, the name
// cut to kArtTopicMax characters) and leaves the archive at the topic's first
// line. False when the archive holds no such topic.
bool find_art_topic(FILE* archive, const char* topic);

} // namespace kelvora

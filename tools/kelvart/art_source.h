// The art sources of one directory: <TOPIC>.ans, .asc and .rip files, read as
// CP437 bytes with any SAUCE record and everything after a Ctrl-Z left out.
#pragma once

#include <string>
#include <vector>

namespace kelvart {

enum class ArtKind { ansi, ascii, rip };

struct ArtSource {
    std::string topic; // the file's base name, as it is spelt
    ArtKind kind;
    std::string path;
    std::string text; // the art, without SAUCE
};

// The text of a source file's bytes: a trailing SAUCE record (with its comment
// block) and everything from the first Ctrl-Z on are dropped.
std::string strip_sauce(const std::string& bytes);

// Reads every source of directory, sorted by topic. False with a message in error
// when the directory or a file cannot be read, or when a topic name is empty,
// longer than 15 characters or given twice for one kind (compared without regard
// to case).
bool read_art_sources(const std::string& directory, std::vector<ArtSource>* sources,
                      std::string* error);

} // namespace kelvart

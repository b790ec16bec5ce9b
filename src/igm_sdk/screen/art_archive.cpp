// Reading the art archives line by line: the line reader every archive user
// shares, key lines and the topic search.
#include "igm_sdk/screen/art_archive.h"

#include <strings.h>

#include <cstring>

namespace kelvora {

namespace {

bool is_space(int ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

} // namespace

bool read_art_line(FILE* archive, ArtLine& line) {
    std::memset(line, 0, sizeof line);
    size_t length = 0;
    size_t read = 0;
    int ch;
    while ((ch = std::getc(archive)) != EOF && ch != '\n') {
        if (length < kArtLineMax) {
            line[length++] = static_cast<char>(ch);
        }
        ++read;
    }
    // The CR of a CR LF line end, unless it fell in the part that was cut off.
    if (ch == '\n' && read == length && length > 0 && line[length - 1] == '\r') {
        line[--length] = '\0';
    }
    while ((ch = std::getc(archive)) != EOF && is_space(ch)) {
    }
    if (ch != EOF) {
        std::ungetc(ch, archive);
    }
    return length > 0;
}

bool is_art_key_line(const char* line) {
    return line[0] == '@' && line[1] == '#';
}

const char* decipher_art_key(ArtLine& line) {
    HelpDecrypt(line + 2);
    return line + 2;
}

bool find_art_topic(FILE* archive, const char* topic) {
    char key[kArtTopicMax + 1] = {};
    std::strncpy(key, topic, kArtTopicMax);
    ArtLine line;
    while (read_art_line(archive, line)) {
        if (!is_art_key_line(line)) {
            continue;
        }
        const char* name = decipher_art_key(line);
        if (name[0] != '\0' && strcasecmp(name, key) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace kelvora

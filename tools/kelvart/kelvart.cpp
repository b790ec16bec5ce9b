// kelvart: the art archive tool. "build" compiles a directory of art sources into
// the three enciphered archives; "list" and "show" read an archive back for a
// sysop, the way the program reads it.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../common/tool_files.h"
#include "art_source.h"
#include "igm_sdk/screen/art_archive.h"
#include "igm_sdk/screen/art_cipher.h"
#include "line_split.h"

namespace {

using kelvart::ArtKind;
using kelvart::ArtSource;

// The archives are named from the program's first four letters.
struct ArchiveName {
    ArtKind kind;
    const char* file;
    const char* kind_name;
};

// build writes one archive for each row, in this order.
constexpr ArchiveName kArchives[] = {
    {ArtKind::ansi, "KELVANS.ART", "ANSI"},
    {ArtKind::ascii, "KELVASC.ART", "ASCII"},
    {ArtKind::rip, "KELVRIP.ART", "RIP"},
};

const char kUsage[] = "usage: kelvart build <art-source-dir> <out-dir>\n"
                      "       kelvart list <archive>\n"
                      "       kelvart show <archive> <topic>\n";

// The archive's text for the sources of one kind, or false with the message.
bool compile_archive(const std::vector<ArtSource>& sources, ArtKind kind, std::string* archive,
                     std::string* error) {
    archive->clear();
    for (const ArtSource& source : sources) {
        // The list holds all kinds together, so each archive takes its own sources and keeps their
        // sorted order.
        if (source.kind != kind) {
            continue;
        }
        std::string key;
        // The topic is stored enciphered too; a name the cipher cannot represent stops the build
        // with the source's path in the message.
        if (!kelvora::encipher_art_line(source.topic, &key)) {
            *error = source.path + ": the topic name " + source.topic + " cannot be stored";
            return false;
        }
        std::vector<std::string> lines;
        kelvart::SplitError fault;
        // ASCII art is split by its own rule, the other two kinds as a stream. Either one fills
        // fault with the line and the reason when it refuses.
        const bool split = kind == ArtKind::ascii
                               ? kelvart::split_ascii(source.text, &lines, &fault)
                               : kelvart::split_stream(source.text, &lines, &fault);
        if (!split) {
            *error = source.path + ": topic " + source.topic + ", line " +
                     std::to_string(fault.line) + ": " + fault.reason;
            return false;
        }
        *archive += "@#" + key + "\r\n";
        // The topic's lines follow its key line, each ended by CR LF, so a topic of two lines
        // takes three lines in the archive.
        for (const std::string& line : lines) {
            *archive += line + "\r\n";
        }
    }
    return true;
}

int build(const std::string& source_dir, std::string out_dir) {
    std::vector<ArtSource> sources;
    std::string error;
    if (!kelvart::read_art_sources(source_dir, &sources, &error)) {
        std::fprintf(stderr, "kelvart: %s\n", error.c_str());
        return 1;
    }
    // An empty directory gets no slash, which would turn the path into one under the root; the
    // archives then go to the current directory.
    if (!out_dir.empty() && out_dir.back() != '/') {
        out_dir += '/';
    }
    for (const ArchiveName& archive : kArchives) {
        std::string text;
        // Each archive is written before the next is compiled, so an error in the ASCII sources
        // comes when KELVANS.ART is already in place.
        if (!compile_archive(sources, archive.kind, &text, &error)) {
            std::fprintf(stderr, "kelvart: %s\n", error.c_str());
            return 1;
        }
        const std::string path = out_dir + archive.file;
        if (!kelvora::tools::write_file(path, text)) {
            std::fprintf(stderr, "kelvart: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// Prints the error itself, so callers only return 1 on null. The caller closes the stream.
FILE* open_archive(const char* path) {
    FILE* archive = std::fopen(path, "rb");
    if (archive == nullptr) {
        std::fprintf(stderr, "kelvart: cannot open %s\n", path);
    }
    return archive;
}

int list(const char* path) {
    FILE* archive = open_archive(path);
    if (archive == nullptr) {
        return 1;
    }
    kelvora::ArtLine line;
    while (kelvora::read_art_line(archive, line)) {
        // Only key lines are deciphered here; the art between them is read and passed over.
        if (kelvora::is_art_key_line(line)) {
            std::printf("%s\n", kelvora::decipher_art_key(line));
        }
    }
    std::fclose(archive);
    return 0;
}

// The plain-text archive is told by its name; its lines are screen lines.
bool is_ascii_archive(const char* path) {
    const size_t length = std::strlen(path);
    // The length test keeps the pointer inside the string. For KELVASC.ART, 11 characters long,
    // the comparison starts at offset 4.
    return length >= 7 && strcasecmp(path + length - 7, "ASC.ART") == 0;
}

int show(const char* path, const char* topic) {
    FILE* archive = open_archive(path);
    if (archive == nullptr) {
        return 1;
    }
    if (!kelvora::find_art_topic(archive, topic)) {
        std::fprintf(stderr, "kelvart: %s holds no topic %s\n", path, topic);
        std::fclose(archive);
        return 1;
    }
    const bool ascii = is_ascii_archive(path);
    kelvora::ArtLine line;
    // Reading goes on from where find_art_topic left the stream and stops at the next topic's key
    // line or at the end of the archive.
    while (kelvora::read_art_line(archive, line) && !kelvora::is_art_key_line(line)) {
        kelvora::HelpDecrypt(line);
        std::fputs(line, stdout);
        // Lines of the other kinds are pieces of one stream, so nothing is put between them.
        if (ascii) {
            std::fputs("\r\n", stdout);
        }
    }
    std::fclose(archive);
    // Output may still sit in the buffer, so a failed flush has to show in the exit code.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // argc counts the program name as well, so two operands make 4.
    if (command == "build" && argc == 4) {
        return build(argv[2], argv[3]);
    }
    if (command == "list" && argc == 3) {
        return list(argv[2]);
    }
    if (command == "show" && argc == 4) {
        return show(argv[2], argv[3]);
    }
    std::fputs(kUsage, stderr);
    // Wrong usage exits with 2, a command that failed with 1.
    return 2;
}

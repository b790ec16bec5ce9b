// Finding and reading the art sources: file names to topics and kinds, and the
// SAUCE records art editors append.
#include "art_source.h"
#include "../common/tool_files.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kelvart {

namespace {

// Turns a directory of art files into a sorted list of topics with clean text. read_art_sources
// picks files by extension, checks each topic name, reads the bytes and passes them through
// strip_sauce. The list is built locally and handed over at the end, so the caller's vector is
// unchanged on failure.
constexpr size_t kSauceSize = 128;
constexpr size_t kCommentLineSize = 64;
constexpr size_t kCommentCountOffset = 104;
constexpr size_t kTopicMax = 15;

struct KindName {
    const char* extension;
    ArtKind kind;
};

constexpr KindName kKindNames[] = {
    {".ans", ArtKind::ansi},
    {".asc", ArtKind::ascii},
    {".rip", ArtKind::rip},
};

bool kind_of_extension(const std::string& extension, ArtKind* kind) {
    for (const KindName& entry : kKindNames) {
        if (strcasecmp(extension.c_str(), entry.extension) == 0) {
            *kind = entry.kind;
            return true;
        }
    }
    return false;
}

} // namespace

std::string strip_sauce(const std::string& bytes) {
    std::string text = bytes;
    // The length is tested first, since the subtraction would wrap round for a shorter file.
    if (text.size() >= kSauceSize && text.compare(text.size() - kSauceSize, 7, "SAUCE00") == 0) {
        const size_t record = text.size() - kSauceSize;
        const size_t comments = static_cast<unsigned char>(text[record + kCommentCountOffset]);
        // Five bytes of marker plus 64 per comment line: two lines make a block of 133 bytes just
        // before the record.
        const size_t block = 5 + comments * kCommentLineSize;
        size_t cut = record;
        // Without the marker where the count says it should be, only the record itself is cut.
        if (comments > 0 && record >= block && text.compare(record - block, 5, "COMNT") == 0) {
            cut = record - block;
        }
        text.resize(cut);
    }
    const size_t eof = text.find('\x1a');
    if (eof != std::string::npos) {
        text.resize(eof);
    }
    return text;
}

bool read_art_sources(const std::string& directory, std::vector<ArtSource>* sources,
                      std::string* error) {
    std::error_code failure;
    std::filesystem::directory_iterator entries(directory, failure);
    if (failure) {
        *error = "cannot read the art directory " + directory + ": " + failure.message();
        return false;
    }
    std::vector<ArtSource> found;
    for (const auto& entry : entries) {
        ArtKind kind = ArtKind::ansi;
        const std::filesystem::path& path = entry.path();
        if (!entry.is_regular_file() || !kind_of_extension(path.extension().string(), &kind)) {
            continue;
        }
        ArtSource source{path.stem().string(), kind, path.string(), {}};
        if (source.topic.empty() || source.topic.size() > kTopicMax) {
            *error = source.path + ": a topic name has 1 to 15 characters";
            return false;
        }
        std::string bytes;
        if (!kelvora::tools::read_file(source.path, &bytes)) {
            *error = "cannot read " + source.path;
            return false;
        }
        source.text = strip_sauce(bytes);
        for (const ArtSource& other : found) {
            // One topic may exist in several kinds: MENU.ans and menu.asc go together, MENU.ans
            // and menu.ANS do not.
            if (other.kind == kind && strcasecmp(other.topic.c_str(), source.topic.c_str()) == 0) {
                *error = source.path + ": topic " + source.topic + " is given twice";
                return false;
            }
        }
        found.push_back(std::move(source));
    }
    // Directory order is unspecified; sorting gives each kind a fixed order, as no topic repeats
    // within it.
    std::sort(found.begin(), found.end(), [](const ArtSource& a, const ArtSource& b) {
        return strcasecmp(a.topic.c_str(), b.topic.c_str()) < 0;
    });
    *sources = std::move(found);
    return true;
}

} // namespace kelvart

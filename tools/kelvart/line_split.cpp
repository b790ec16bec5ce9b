// The cuts of a topic into storable lines: padding of plain-text lines, and a
// search over the cut points of an ANSI or RIP stream that tries the longest,
// cleanest piece first and remembers the positions from which no cut works.
#include "line_split.h"

#include <algorithm>
#include <cstdio>

#include "igm_sdk/screen/art_cipher.h"

namespace kelvart {

namespace {

using kelvora::encipher_art_line;
using kelvora::kArtAddend;
using kelvora::kArtLineMax;

// The shortest piece that can be stored: the swapped block less the extra blank.
constexpr size_t kShortestPiece = kelvora::kArtSwapBlock - 1;
// Plain-text lines may carry this many blanks more than they have.
constexpr size_t kMostPadding = 2;

size_t line_of(const std::string& text, size_t position) {
    return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + position, '\n'));
}

// Bytes that encipher to a NUL or a line end, which no stored line may hold.
bool is_unstorable_byte(unsigned char ch) {
    return ch == 0 || ch == static_cast<unsigned char>(kArtAddend) ||
           ch == static_cast<unsigned char>('\n' + kArtAddend);
}

bool find_unstorable_byte(const std::string& text, size_t from, size_t to, SplitError* error) {
    for (size_t i = from; i < to; ++i) {
        if (is_unstorable_byte(static_cast<unsigned char>(text[i]))) {
            char reason[64];
            std::snprintf(reason, sizeof reason, "byte 0x%02X cannot be stored",
                          static_cast<unsigned char>(text[i]));
            *error = {line_of(text, i), reason};
            return true;
        }
    }
    return false;
}

// How good a cut before position is: after a line end (or at the end) is best,
// outside an escape sequence next, inside one last.
enum CutRank { kInsideSequence = 0, kOutsideSequence = 1, kAfterLineEnd = 2 };

std::vector<CutRank> rank_cuts(const std::string& text) {
    std::vector<CutRank> rank(text.size() + 1, kOutsideSequence);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            rank[i + 1] = kAfterLineEnd;
        } else if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = i + 2;
            while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7e)) {
                ++end;
            }
            for (size_t inside = i + 1; inside <= end && inside < text.size(); ++inside) {
                rank[inside] = kInsideSequence;
            }
            i = end;
        }
    }
    rank[text.size()] = kAfterLineEnd;
    return rank;
}

struct StreamCutter {
    const std::string& text;
    std::vector<CutRank> rank;
    std::vector<bool> hopeless; // no cut from here on works
    std::vector<size_t> next;   // the chosen end of the piece starting here
    std::vector<std::string> piece;
    size_t furthest = 0;

    explicit StreamCutter(const std::string& art)
        : text(art), rank(rank_cuts(art)), hopeless(art.size() + 1, false), next(art.size() + 1, 0),
          piece(art.size() + 1) {}

    bool cut_from(size_t start) {
        if (start == text.size()) {
            return true;
        }
        if (hopeless[start]) {
            return false;
        }
        furthest = std::max(furthest, start);
        const size_t longest = std::min(kArtLineMax, text.size() - start);
        for (int wanted = kAfterLineEnd; wanted >= kInsideSequence; --wanted) {
            for (size_t length = longest; length >= kShortestPiece; --length) {
                const size_t end = start + length;
                if (rank[end] != wanted) {
                    continue;
                }
                std::string stored;
                if (encipher_art_line(text.substr(start, length), &stored) && cut_from(end)) {
                    next[start] = end;
                    piece[start] = std::move(stored);
                    return true;
                }
            }
        }
        hopeless[start] = true;
        return false;
    }
};

} // namespace

bool split_ascii(const std::string& text, std::vector<std::string>* stored, SplitError* error) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) {
            end = text.size();
        }
        if (find_unstorable_byte(text, start, end, error)) {
            return false;
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() < kShortestPiece) {
            line.resize(kShortestPiece, ' ');
        }
        std::string enciphered;
        bool ok = encipher_art_line(line, &enciphered);
        for (size_t padding = 0; !ok && padding < kMostPadding; ++padding) {
            line += ' ';
            ok = encipher_art_line(line, &enciphered);
        }
        if (!ok) {
            *error = {line_of(text, start), "the line cannot be stored"};
            return false;
        }
        lines.push_back(std::move(enciphered));
        start = next;
    }
    *stored = std::move(lines);
    return true;
}

bool split_stream(const std::string& text, std::vector<std::string>* stored, SplitError* error) {
    if (find_unstorable_byte(text, 0, text.size(), error)) {
        return false;
    }
    StreamCutter cutter(text);
    if (!cutter.cut_from(0)) {
        *error = {line_of(text, cutter.furthest), "no cut into storable lines works here"};
        return false;
    }
    std::vector<std::string> pieces;
    for (size_t at = 0; at < text.size(); at = cutter.next[at]) {
        pieces.push_back(std::move(cutter.piece[at]));
    }
    *stored = std::move(pieces);
    return true;
}

} // namespace kelvart

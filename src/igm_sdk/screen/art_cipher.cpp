// The art archives' scrambling scheme in both directions: HelpDecrypt turns a
// stored line back into art, encipher_art_line makes the stored form kelvart
// writes, refusing lines the archive's line format cannot carry.
#include "igm_sdk/screen/art_cipher.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kelvora {

namespace {

// The white space the archive reader skips before a stored line.
bool is_skipped_space(unsigned char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// The exchange of the leading pairs is its own inverse.
void swap_leading_pairs(char* bytes) {
    for (size_t i = 0; i + 1 < kArtSwapBlock; i += 2) {
        std::swap(bytes[i], bytes[i + 1]);
    }
}

// The stored form of candidate, or false when the archive cannot carry it.
bool encipher_candidate(const std::string& candidate, std::string* stored) {
    if (candidate.size() < kArtSwapBlock || candidate.size() > kArtLineMax) {
        return false;
    }
    std::string text(candidate.rbegin(), candidate.rend());
    swap_leading_pairs(text.data());
    for (char& ch : text) {
        ch = static_cast<char>(static_cast<unsigned char>(ch) - kArtAddend);
        if (ch == '\0' || ch == '\n') {
            return false;
        }
    }
    // The reader skips white space before a line, takes "@#" for a key line and a
    // CR before the line end for a CR LF line end.
    if (is_skipped_space(static_cast<unsigned char>(text.front())) ||
        text.compare(0, 2, "@#") == 0 || text.back() == '\r') {
        return false;
    }
    *stored = std::move(text);
    return true;
}

} // namespace

void HelpDecrypt(char* line) {
    for (char* p = line; *p != '\0'; ++p) {
        *p = static_cast<char>(static_cast<unsigned char>(*p) + kArtAddend);
    }
    swap_leading_pairs(line);
    const size_t length = std::strlen(line);
    std::reverse(line, line + length);
    if (length > 0 && line[length - 1] == ' ') {
        line[length - 1] = '\0';
    }
}

bool encipher_art_line(const std::string& plain, std::string* out) {
    if (plain.empty() || plain.find('\0') != std::string::npos) {
        return false;
    }
    // The decipherer drops one trailing blank: a line that ends in a blank must
    // carry one more, and any other line may carry one when its bare form cannot
    // be stored.
    std::string stored;
    if (plain.back() != ' ' && encipher_candidate(plain, &stored)) {
        *out = std::move(stored);
        return true;
    }
    if (encipher_candidate(plain + ' ', &stored)) {
        *out = std::move(stored);
        return true;
    }
    return false;
}

} // namespace kelvora

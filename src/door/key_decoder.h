// The input decoder: turns the bytes a caller's terminal sends, each with the time
// it arrived, into key events: characters 1..255 and the OdKey codes of od.h.
// Pure (no I/O, no clock of its own), so it can be tested and fuzzed byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How long a lone Esc waits for the rest of an escape sequence.
constexpr int64_t kEscapeWaitMs = 100;

class KeyDecoder {
  public:
    // utf8: the caller's terminal types UTF-8; code points with a CP437 glyph
    // become that byte, others are dropped.
    void set_utf8(bool utf8) { utf8_ = utf8; }

    // Decodes one byte that arrived at now_ms and appends the finished key events.
    // Enter arrives as '\r' whether the terminal sends CR, CR LF, CR NUL or LF;
    // DEL is backspace (8); NUL is dropped; Esc is 27.
    void feed(unsigned char byte, int64_t now_ms, std::vector<int>& keys);

    // Called when no byte came: an Esc that has waited kEscapeWaitMs becomes the Esc
    // key, and a sequence left unfinished that long is dropped.
    void idle(int64_t now_ms, std::vector<int>& keys);

    // The input ended: whatever is pending is settled at once (a lone Esc is Esc).
    void finish(std::vector<int>& keys);

    // True while bytes are held back waiting for the rest of a sequence.
    bool pending() const { return state_ != State::ground; }
    // When the held bytes give up waiting (only meaningful while pending()).
    int64_t deadline_ms() const { return started_ms_ + kEscapeWaitMs; }

    // Forgets any half-received sequence.
    void reset();

  private:
    enum class State { ground, escape, csi, ss3, utf8 };
    void ground(unsigned char byte, int64_t now_ms, std::vector<int>& keys);
    void finish_csi(unsigned char final_byte, std::vector<int>& keys);
    void settle(std::vector<int>& keys);

    State state_ = State::ground;
    bool utf8_ = false;
    bool after_cr_ = false; // a CR was just taken: a following LF or NUL is part of it
    int64_t started_ms_ = 0;
    // Parameter bytes of a CSI sequence, or the bytes of a UTF-8 character so far.
    unsigned char held_[8] = {};
    size_t held_length_ = 0;
    bool held_overflow_ = false;
};

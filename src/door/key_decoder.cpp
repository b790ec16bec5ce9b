// The input decoder's state machine and its tables: which escape sequences mean
// which keys, how Enter, backspace and NUL are normalised, and how UTF-8 typing
// comes back to CP437.
#include "door/key_decoder.h"

#include "door/charset.h"
#include "door/od.h"

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';
constexpr unsigned char kDel = 0x7F;
constexpr int kBackspace = 8;

// ESC [ <final> and ESC O <final>: the final byte names the key whatever the
// parameters say (ESC [ 1 ; 5 A is still Up). K, @, V and U are what ANSI-BBS
// terminals such as SyncTERM send for End, Insert, PgUp and PgDn.
struct FinalKey {
    unsigned char final_byte;
    int key;
};
constexpr FinalKey kCsiFinals[] = {
    {'A', OD_KEY_UP},   {'B', OD_KEY_DOWN}, {'C', OD_KEY_RIGHT}, {'D', OD_KEY_LEFT},
    {'H', OD_KEY_HOME}, {'F', OD_KEY_END},  {'K', OD_KEY_END},   {'@', OD_KEY_INSERT},
    {'V', OD_KEY_PGUP}, {'U', OD_KEY_PGDN},
};
constexpr FinalKey kSs3Finals[] = {
    {'A', OD_KEY_UP},   {'B', OD_KEY_DOWN}, {'C', OD_KEY_RIGHT},
    {'D', OD_KEY_LEFT}, {'H', OD_KEY_HOME}, {'F', OD_KEY_END},
};

// ESC [ <number> ~ (VT220 editing keys; 7 and 8 are rxvt's Home and End).
struct TildeKey {
    int number;
    int key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, OD_KEY_HOME}, {2, OD_KEY_INSERT}, {3, OD_KEY_DELETE}, {4, OD_KEY_END},
    {5, OD_KEY_PGUP}, {6, OD_KEY_PGDN},   {7, OD_KEY_HOME},   {8, OD_KEY_END},
};

template <size_t N>
int final_key(const FinalKey (&table)[N], unsigned char final_byte) {
    for (const FinalKey& entry : table) {
        if (entry.final_byte == final_byte) {
            return entry.key;
        }
    }
    return 0;
}

bool is_csi_parameter(unsigned char b) {
    return b >= 0x20 && b <= 0x3F; // parameters 0x30-0x3F and intermediates 0x20-0x2F
}

bool is_final(unsigned char b) {
    return b >= 0x40 && b <= 0x7E;
}

} // namespace

void KeyDecoder::reset() {
    state_ = State::ground;
    after_cr_ = false;
    held_length_ = 0;
    held_overflow_ = false;
}

void KeyDecoder::feed(unsigned char byte, int64_t now_ms, std::vector<int>& keys) {
    if (state_ != State::ground && now_ms >= deadline_ms()) {
        settle(keys);
    }
    if (after_cr_) {
        after_cr_ = false;
        // CR LF and CR NUL are one Enter, but only when they come together.
        if ((byte == kLf || byte == 0) && now_ms - started_ms_ < kEscapeWaitMs) {
            return;
        }
    }
    switch (state_) {
    case State::ground:
        ground(byte, now_ms, keys);
        return;
    case State::escape:
        if (byte == '[') {
            state_ = State::csi;
            held_length_ = 0;
            held_overflow_ = false;
            started_ms_ = now_ms;
            return;
        }
        if (byte == 'O') {
            state_ = State::ss3;
            started_ms_ = now_ms;
            return;
        }
        // Anything else: the Esc was a key of its own.
        state_ = State::ground;
        keys.push_back(kEsc);
        ground(byte, now_ms, keys);
        return;
    case State::csi:
        if (is_csi_parameter(byte)) {
            if (held_length_ < sizeof held_) {
                held_[held_length_++] = byte;
            } else {
                held_overflow_ = true;
            }
            started_ms_ = now_ms;
            return;
        }
        state_ = State::ground;
        if (is_final(byte)) {
            finish_csi(byte, keys);
            return;
        }
        // A control byte breaks the sequence off; the byte counts by itself.
        ground(byte, now_ms, keys);
        return;
    case State::ss3:
        state_ = State::ground;
        if (is_final(byte)) {
            if (const int key = final_key(kSs3Finals, byte)) {
                keys.push_back(key);
            }
            return;
        }
        ground(byte, now_ms, keys);
        return;
    case State::utf8: {
        held_[held_length_++] = byte;
        char32_t code_point = 0;
        const int taken = utf8_decode(held_, held_length_, &code_point);
        if (taken == 0) {
            started_ms_ = now_ms;
            return;
        }
        state_ = State::ground;
        if (taken > 0) {
            const int ch = unicode_to_cp437(code_point);
            // Glyphs of the control codes (U+25D8 is CP437 8) must not pose as keys.
            if (ch >= 0x20 && ch != kDel) {
                keys.push_back(ch);
            }
            return;
        }
        // A broken sequence: its lead byte is dropped and the rest read afresh.
        const size_t rest = held_length_;
        unsigned char again[sizeof held_];
        for (size_t i = 1; i < rest; ++i) {
            again[i] = held_[i];
        }
        held_length_ = 0;
        for (size_t i = 1; i < rest; ++i) {
            feed(again[i], now_ms, keys);
        }
        return;
    }
    }
}

void KeyDecoder::ground(unsigned char byte, int64_t now_ms, std::vector<int>& keys) {
    if (byte == kEsc) {
        state_ = State::escape;
        started_ms_ = now_ms;
        return;
    }
    if (byte == kCr || byte == kLf) {
        keys.push_back(kCr);
        after_cr_ = byte == kCr;
        started_ms_ = now_ms;
        return;
    }
    if (byte == 0) {
        return;
    }
    if (byte == kDel) {
        keys.push_back(kBackspace);
        return;
    }
    if (byte >= 0x80 && utf8_) {
        char32_t code_point = 0;
        if (utf8_decode(&byte, 1, &code_point) < 0) {
            return; // not a lead byte: nothing a UTF-8 terminal would send
        }
        state_ = State::utf8;
        held_[0] = byte;
        held_length_ = 1;
        started_ms_ = now_ms;
        return;
    }
    keys.push_back(byte);
}

void KeyDecoder::finish_csi(unsigned char final_byte, std::vector<int>& keys) {
    if (final_byte == '~') {
        if (held_overflow_) {
            return;
        }
        int number = 0;
        for (size_t i = 0; i < held_length_ && held_[i] >= '0' && held_[i] <= '9'; ++i) {
            number = number * 10 + (held_[i] - '0');
        }
        for (const TildeKey& entry : kTildeKeys) {
            if (entry.number == number) {
                keys.push_back(entry.key);
                return;
            }
        }
        return;
    }
    if (const int key = final_key(kCsiFinals, final_byte)) {
        keys.push_back(key);
    }
}

void KeyDecoder::settle(std::vector<int>& keys) {
    // Only a lone Esc means something on its own; half a sequence or half a
    // character is dropped.
    if (state_ == State::escape) {
        keys.push_back(kEsc);
    }
    state_ = State::ground;
    held_length_ = 0;
    held_overflow_ = false;
}

void KeyDecoder::idle(int64_t now_ms, std::vector<int>& keys) {
    if (state_ != State::ground && now_ms >= deadline_ms()) {
        settle(keys);
    }
}

void KeyDecoder::finish(std::vector<int>& keys) {
    settle(keys);
    after_cr_ = false;
}

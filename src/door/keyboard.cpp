// The key buffer: key events decoded from the link by od_kernel wait here until the
// program asks for them; the key reads and the one blocking wait they share, which
// sleeps in poll(2) through the link and runs the kernel on every round.
#include <cctype>
#include <cstring>
#include <deque>
#include <poll.h>
#include <vector>

#include "door/key_decoder.h"
#include "door/od.h"
#include "door/runtime.h"
#include "platform/clock_ticks.h"

namespace {

// A flood of pasted text beyond this is dropped rather than kept for ever.
constexpr size_t kKeyBufferMax = 1024;
// Longest sleep of one round of a key wait: the kernel's clocks are looked at
// at least this often.
constexpr int kWaitRoundMs = 500;
// The most mswait periods one sleep of od_wait_ticks_until_key covers.
constexpr int kMostJoinedWaits = 8;

std::deque<int> g_keys;
KeyDecoder g_decoder;
std::vector<int> g_decoded;
int64_t g_last_key_ms = 0;
bool g_carrier_lost = false;

void keep_decoded() {
    if (g_decoded.empty()) {
        return;
    }
    for (int key : g_decoded) {
        if (g_keys.size() < kKeyBufferMax) {
            g_keys.push_back(key);
        }
    }
    g_decoded.clear();
    g_last_key_ms = door_now_ms();
}

// How long the next round may sleep: less when an Esc is waiting to be settled.
int round_timeout_ms() {
    if (!g_decoder.pending()) {
        return kWaitRoundMs;
    }
    const int64_t left = g_decoder.deadline_ms() - door_now_ms();
    return left < 1 ? 1 : left > kWaitRoundMs ? kWaitRoundMs : static_cast<int>(left);
}

// The next event from the buffer, waiting for one when wait is set. 0 when none
// came (or, during the exit, when none can come any more).
int next_event(bool wait) {
    for (;;) {
        if (!g_keys.empty()) {
            const int key = g_keys.front();
            g_keys.pop_front();
            return key;
        }
        door_flush();
        od_kernel();
        if (!g_keys.empty()) {
            continue;
        }
        if (!wait || (g_carrier_lost && door_exiting())) {
            return 0;
        }
        door_take_input(round_timeout_ms());
    }
}

// Sleeps to the end of up to `waits` mswait periods in one sleep; a key (or a lone
// Esc yet to be settled) cuts it to the end of the period it came in. Each
// period ends on the boundary a fresh mswait at its start would have chosen.
int wait_ticks(uint16_t ms, int waits) {
    door_flush();
    int64_t ends[kMostJoinedWaits];
    const int count = waits < 1 ? 1 : waits > kMostJoinedWaits ? kMostJoinedWaits : waits;
    ends[0] = mswait_deadline_ns(monotonic_ns(), ms);
    for (int i = 1; i < count; ++i) {
        ends[i] = mswait_deadline_ns(ends[i - 1], ms);
    }
    int last = count - 1;
    for (;;) {
        if (!door_take_input(0)) {
            return last + 1; // the carrier is gone: the kernel leads the session out
        }
        const int64_t now = monotonic_ns();
        if (!g_keys.empty() || g_decoder.pending()) {
            while (last > 0 && ends[last - 1] > now) {
                --last;
            }
        }
        if (now >= ends[last]) {
            return last + 1;
        }
        // Input, a hang-up or a termination request ends the sleep early; the
        // loop takes the input and sleeps on to the boundary. Output still waiting
        // for the caller is sent meanwhile.
        Link* link = door_link();
        if (link != nullptr && link->backlog() > 0) {
            const int64_t left_ns = ends[last] - now;
            link->drain(static_cast<int>((left_ns + 999999) / 1000000));
        } else {
            sleep_until_ns(ends[last]);
        }
    }
}

} // namespace

bool door_take_input(int timeout_ms) {
    if (g_carrier_lost) {
        return false;
    }
    Link* link = door_link();
    if (timeout_ms == 0 && link != nullptr && !link->may_have_input()) {
        return true; // nothing has come in since the last look
    }
    if (link == nullptr) {
        // Nobody can type; a wait still must not spin.
        if (timeout_ms > 0) {
            poll(nullptr, 0, timeout_ms);
        }
        return true;
    }
    unsigned char bytes[256];
    const int count = link->read(bytes, sizeof bytes, timeout_ms);
    const int64_t now = door_now_ms();
    g_decoder.set_utf8(od_control.char_set == OdCharSet::utf8);
    if (count < 0) {
        g_decoder.finish(g_decoded);
        keep_decoded();
        g_carrier_lost = true;
        return false;
    }
    for (int i = 0; i < count; ++i) {
        g_decoder.feed(bytes[i], now, g_decoded);
    }
    g_decoder.idle(now, g_decoded);
    keep_decoded();
    return true;
}

int64_t door_last_key_ms() {
    return g_last_key_ms;
}

void door_note_activity() {
    g_last_key_ms = door_now_ms();
}

void door_lose_carrier() {
    g_carrier_lost = true;
    if (Link* link = door_link()) {
        link->drop();
    }
}

bool door_carrier_lost() {
    return g_carrier_lost;
}

void door_reset_keyboard() {
    g_keys.clear();
    g_decoded.clear();
    g_decoder.reset();
    g_carrier_lost = false;
    g_last_key_ms = 0;
}

void od_wait_ticks(uint16_t ms) {
    wait_ticks(ms, 1);
}

int od_wait_ticks_until_key(uint16_t ms, int waits) {
    const Link* link = door_link();
    return wait_ticks(ms, link != nullptr && link->announces_input() ? waits : 1);
}

int od_get_input(bool wait) {
    return next_event(wait);
}

int od_get_key(bool wait) {
    for (;;) {
        const int key = next_event(wait);
        if (key < 0x100) {
            return key;
        }
    }
}

char od_get_answer(const char* keys) {
    if (keys == nullptr || *keys == '\0') {
        return 0;
    }
    for (;;) {
        const int key = od_get_key(true);
        if (key == 0) {
            return 0; // the exit path runs and nothing more can be typed
        }
        for (const char* k = keys; *k != '\0'; ++k) {
            const int want = static_cast<unsigned char>(*k);
            if (std::tolower(want) == std::tolower(key)) {
                return *k;
            }
        }
    }
}

void od_clear_keybuffer() {
    g_keys.clear();
    g_decoder.reset();
}

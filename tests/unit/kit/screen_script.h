// A script of screens for tests that walk through menus. A menu drops type-ahead
// each time it asks, so every answer waits for its own screen: the keys of a step
// are typed once the screen shows `shows` and not `hides`, and has stayed so for a
// while. The screen as it was then is kept, its text and its cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "door/memory_link.h"
#include "door/screen_model.h"
#include "hub_realm.h"

namespace hub_test {

struct Step {
    std::string shows;
    std::string hides;
    std::string keys;
    std::string seen = {};
    ScreenModel model = {};
};

// Longer than a few clock ticks: a key typed for the same screen as the one before
// must not arrive until the menu has taken that one and asks again.
constexpr int64_t kScriptSettleMs = 150;

inline std::vector<Step> script;
inline size_t next_step = 0;
inline int64_t ready_since = -1;

// A fresh script; the clock below plays it.
inline void start_script(std::vector<Step> steps) {
    script = std::move(steps);
    next_step = 0;
    ready_since = -1;
}

// The toolkit's clock while a script plays; also the typist's watchdog.
inline int64_t script_clock() {
    const int64_t now = typist_clock();
    if (next_step >= script.size()) {
        return now;
    }
    Step& step = script[next_step];
    const std::string text = od_screen_model().text();
    const bool ready = text.find(step.shows) != std::string::npos &&
                       (step.hides.empty() || text.find(step.hides) == std::string::npos);
    if (!ready) {
        ready_since = -1;
    } else if (ready_since < 0) {
        ready_since = now;
    } else if (now - ready_since >= kScriptSettleMs) {
        step.seen = text;
        step.model = od_screen_model();
        memory_link_type(step.keys);
        ++next_step;
        ready_since = -1;
    }
    return now;
}

} // namespace hub_test

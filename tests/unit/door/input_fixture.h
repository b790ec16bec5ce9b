// A fresh toolkit on the memory link for input and session tests: od_exit throws
// instead of ending the process (keeping a copy of the screen as it stood), and
// the clock is the test's, moving a little on every reading so that a lone Esc
// settles without real waiting.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "door/memory_link.h"
#include "door/od.h"
#include "door/screen_model.h"

// What od_exit threw, with the screen as it was when the exit began.
struct ExitCalled {
    int errorlevel;
};

inline ScreenModel g_screen_at_exit;
inline int64_t g_test_now = 0;
inline int64_t g_test_step = 0;
inline int64_t g_test_readings = 0;

// A wait that never ends reads the clock without end: it fails the test instead.
struct WaitedForEver : std::runtime_error {
    WaitedForEver() : std::runtime_error("the toolkit kept waiting for keys nobody typed") {}
};

inline int64_t test_clock() {
    if (g_test_step > 0 && ++g_test_readings > 1000000) {
        throw WaitedForEver();
    }
    const int64_t now = g_test_now;
    g_test_now += g_test_step;
    return now;
}

inline void throw_on_exit(int errorlevel) {
    g_screen_at_exit = od_screen_model();
    throw ExitCalled{errorlevel};
}

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        od_reset_for_tests();
        od_set_exit_hook(throw_on_exit);
        od_use_memory_link();
        g_test_now = 1000000;
        g_test_step = 5;
        g_test_readings = 0;
        od_set_clock(test_clock);
    }
    void TearDown() override { od_reset_for_tests(); }

    // Types keys and then drops the line, so that a read past them ends in the exit
    // hook instead of waiting for ever.
    static void type_then_hang_up(const std::string& keys) {
        memory_link_type(keys);
        memory_link_hang_up();
    }

    // Runs what, expecting it to reach od_exit; returns the errorlevel (-1 if it
    // returned instead).
    template <typename F>
    static int exit_level(F what) {
        try {
            what();
        } catch (const ExitCalled& exit) {
            return exit.errorlevel;
        }
        return -1;
    }
};

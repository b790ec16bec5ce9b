// A fresh toolkit on the memory link for output tests, and a stand-in terminal
// that is fed every byte sent, to check that what the caller got matches the model.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door/door_internal.h" // door_screen, door_reset_control
#include "door/memory_link.h"
#include "door/od.h"
#include "door/screen_model.h"

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        od_reset_for_tests();
        od_use_memory_link();
        od_control.user_ansi = true;
    }
    void TearDown() override { door_install_link(nullptr); }

    // What was sent since the last call; also kept for the terminal.
    std::string take() {
        std::string out = memory_link_take_output();
        sent_ += out;
        return out;
    }
    // A terminal that received everything sent since SetUp.
    ScreenModel terminal() {
        take();
        ScreenModel t;
        t.feed(sent_.data(), sent_.size());
        return t;
    }
    static std::string bytes(const ScreenModel& m) {
        std::string b(OD_SCREEN_BYTES, '\0');
        m.save(reinterpret_cast<unsigned char*>(b.data()));
        return b;
    }
    const ScreenModel& screen() { return od_screen_model(); }

    // Every cell equal; otherwise names the first cell that differs.
    static ::testing::AssertionResult same_cells(const ScreenModel& a, const ScreenModel& b) {
        for (int r = 1; r <= OD_SCREEN_ROWS; ++r) {
            for (int c = 1; c <= OD_SCREEN_COLUMNS; ++c) {
                const ScreenCell& x = a.cell(r, c);
                const ScreenCell& y = b.cell(r, c);
                if (x.ch != y.ch || x.attribute != y.attribute) {
                    return ::testing::AssertionFailure()
                           << "row " << r << " column " << c << ": " << int(x.ch) << "/"
                           << int(x.attribute) << " against " << int(y.ch) << "/"
                           << int(y.attribute);
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::string sent_;
};

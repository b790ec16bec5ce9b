// printf formatting into a string: a short text is formatted in one pass, a longer
// one measured first; both come out whole, at every length around the change.
#include <gtest/gtest.h>

#include <string>

#include "platform/formatted.h"

namespace {

TEST(Formatted, EveryLengthComesOutWhole) {
    // Texts of 511, 512 and 513 characters stand around the one-pass buffer's end.
    for (const size_t length : {0u, 1u, 510u, 511u, 512u, 5000u}) {
        const std::string body(length, 'x');
        EXPECT_EQ(formatted("%s%c", body.c_str(), 'y'), body + "y") << length;
    }
    EXPECT_EQ(formatted("%s", ""), "");
}

} // namespace

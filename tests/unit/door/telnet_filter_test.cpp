// The telnet filter: commands out of the input, 0xFF doubled in the output,
// commands split between reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/telnet_filter.h"

namespace {

std::string filter_pieces(const std::vector<std::string>& pieces) {
    TelnetFilter filter;
    std::string out;
    for (std::string piece : pieces) {
        auto* bytes = reinterpret_cast<unsigned char*>(piece.data());
        out.append(piece.data(), filter.filter(bytes, piece.size()));
    }
    return out;
}

struct TelnetCase {
    const char* name;
    std::vector<std::string> pieces;
    std::string data;
};

class TelnetTable : public ::testing::TestWithParam<TelnetCase> {};

TEST_P(TelnetTable, LeavesTheData) {
    EXPECT_EQ(filter_pieces(GetParam().pieces), GetParam().data) << GetParam().name;
}

const TelnetCase kCases[] = {
    {"plain", {"abc"}, "abc"},
    {"IAC IAC is 0xFF",
     {"a\xff\xff"
      "b"},
     "a\xff"
     "b"},
    {"WILL", {"\xff\xfb\x01x"}, "x"},
    {"WONT", {"\xff\xfc\x03x"}, "x"},
    {"DO", {"\xff\xfd\x18x"}, "x"},
    {"DONT", {"\xff\xfe\x1fx"}, "x"},
    {"option byte 0xFF", {"\xff\xfd\xffx"}, "x"},
    {"NOP", {"\xff\xf1x"}, "x"},
    {"subnegotiation", {std::string("\xff\xfa\x18\x00xterm\xff\xf0z", 12)}, "z"},
    {"IAC IAC inside SB",
     {"\xff\xfa\x18\xff\xff"
      "a\xff\xf0"
      "b"},
     "b"},
    {"CR NUL left for the decoder", {std::string("\r\0", 2)}, std::string("\r\0", 2)},
    {"IAC at the end of a read",
     {"a\xff", "\xfb\x01"
               "b"},
     "ab"},
    {"IAC IAC split", {"\xff", "\xff"}, "\xff"},
    {"SB split",
     {"\xff\xfa\x1f"
      "ab",
      "c\xff",
      "\xf0"
      "d"},
     "d"},
};

INSTANTIATE_TEST_SUITE_P(Telnet, TelnetTable, ::testing::ValuesIn(kCases));

TEST(TelnetEscape, DoublesOnly0xFF) {
    const unsigned char bytes[] = {0x01, 0xFF, 0x0D, 0x00, 0xFF};
    EXPECT_EQ(telnet_escape(bytes, sizeof bytes), std::string("\x01\xff\xff\r\0\xff\xff", 7));
}

} // namespace

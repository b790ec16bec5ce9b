// Resets and default colours made explicit on the wire: each case as it goes
// out, and read by the screen model exactly as the bytes the program sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/screen_model.h"
#include "door/wire_colours.h"

namespace {

// Feeds program output through the colour rewriter and compares the result with the bytes expected
// on the wire. The original pieces and the rewritten bytes then go to two separate screen models,
// which must end with the same cells, colour and cursor. A case therefore fails if the rewriting
// is spelled wrongly or if it changes the picture.
struct WireCase {
    const char* name;
    std::vector<std::string> pieces; // fed one after another
    // All that has gone out after the last piece, joined together.
    std::string sent;
};

class WireTable : public ::testing::TestWithParam<WireCase> {};

bool same_screen(const ScreenModel& a, const ScreenModel& b) {
    std::string x(OD_SCREEN_BYTES, '\0');
    std::string y(OD_SCREEN_BYTES, '\0');
    a.save(reinterpret_cast<unsigned char*>(x.data()));
    b.save(reinterpret_cast<unsigned char*>(y.data()));
    return x == y && a.attribute() == b.attribute() && a.cursor_row() == b.cursor_row() &&
           a.cursor_column() == b.cursor_column();
}

TEST_P(WireTable, GoesOutExplicitAndMeansTheSameToTheModel) {
    // One rewriter serves all pieces of a case, since an escape sequence may begin in one and end
    // in another.
    WireColours colours;
    std::string sent;
    ScreenModel as_written;
    for (const std::string& piece : GetParam().pieces) {
        colours.feed(piece.data(), piece.size(), sent);
        as_written.feed(piece.data(), piece.size());
    }
    EXPECT_EQ(sent, GetParam().sent);
    ScreenModel as_sent;
    as_sent.feed(sent.data(), sent.size());
    EXPECT_TRUE(same_screen(as_written, as_sent));
}

// Sixteen codes, the reset next to last. The explicit background would make seventeen, so the
// output is split: the codes up to the reset, then 40, then 32.
const std::string kSixteenCodes = "1;1;1;1;1;1;1;1;1;1;1;1;1;1;0;32";

// A reset is followed by 37 and 40 unless later codes in the sequence set that colour: "0;32"
// gains just 40, "0;44" just 37, and "0;30;42" nothing. Alone, 39 becomes 37 and 49 becomes 40.
// The 0 in "38;5;0" is a colour number, so it is left as it is, and sequences with '?' or ':' pass
// unchanged.
const WireCase kWires[] = {
    {"plain text", {"Hail, warrior!\r\n"}, "Hail, warrior!\r\n"},
    {"reset", {"a\x1b[0mb"}, "a\x1b[0;37;40mb"},
    {"empty SGR is a reset", {"\x1b[m"}, "\x1b[0;37;40m"},
    {"reset then a colour", {"\x1b[0;32mX"}, "\x1b[0;40;32mX"},
    {"only the last reset counts", {"\x1b[1;32;0;44m"}, "\x1b[1;32;0;37;44m"},
    {"reset then reverse", {"\x1b[0;7m"}, "\x1b[0;37;40;7m"},
    {"reset with both colours of its own", {"\x1b[0;30;42m"}, "\x1b[0;30;42m"},
    {"reset, bright colour, extended background", {"\x1b[0;91;48;5;17m"}, "\x1b[0;91;48;5;17m"},
    {"default colours", {"\x1b[39m\x1b[49;1m"}, "\x1b[37m\x1b[40;1m"},
    {"colours without a reset", {"\x1b[1;33;44m"}, "\x1b[1;33;44m"},
    {"extended colour arguments are not codes",
     {"\x1b[38;5;0m\x1b[48;2;0;39;49m"},
     "\x1b[38;5;0m\x1b[48;2;0;39;49m"},
    {"other sequences",
     {"\x1b[2J\x1b[5;10H\x1b[K\x1b"
      "7\x1b[s"},
     "\x1b[2J\x1b[5;10H\x1b[K\x1b"
     "7\x1b[s"},
    {"private SGR", {"\x1b[?0m"}, "\x1b[?0m"},
    {"colon in the parameters", {"\x1b[0:1m"}, "\x1b[0:1m"},
    {"cut between writes", {"x\x1b", "[0", "m", "y"}, "x\x1b[0;37;40my"},
    {"escape cancelled by an escape", {"\x1b\x1b[0m"}, "\x1b\x1b[0;37;40m"},
    {"cut short by a control", {"\x1b[0\rz"}, "\x1b[0\rz"},
    {"too long to go in one",
     {"\x1b[" + kSixteenCodes + "m"},
     "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;0m\x1b[40m\x1b[32m"},
    {"empty resets stay empty where the sequence is split",
     {"\x1b[1;25;43;;;;6;;87;91;1;1;0117;0mX"},
     "\x1b[1;25;43;;;;6;;87;91;1;1;0117;0m\x1b[37;40mX"},
    {"more than the model reads",
     {"\x1b[" + std::string(40, '1') + ";0m"},
     "\x1b[" + std::string(40, '1') + ";0m"},
};

INSTANTIATE_TEST_SUITE_P(Wire, WireTable, ::testing::ValuesIn(kWires));

} // namespace

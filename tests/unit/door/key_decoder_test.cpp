// The input decoder: what terminals send for Enter, backspace and the editing
// keys, the lone Esc settled by the clock, and UTF-8 typing brought back to CP437.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/key_decoder.h"
#include "door/od.h"

namespace {

// Checks which key codes a KeyDecoder appends to a vector for given bytes at given times. Two
// tables run through decode(), one with UTF-8 off and one with it on; it feeds a case's bytes at
// time 0 and then lets the Esc wait expire, so only the order of the bytes counts there. The
// single tests call the decoder by hand, most of them because the result hangs on the gaps between
// bytes. Times are plain numbers handed in, so a gap can be set to the millisecond without
// sleeping.
constexpr int kEsc = 27;

// Feeds all bytes at one moment, then lets the Esc wait run out.
std::vector<int> decode(const std::string& bytes, bool utf8 = false) {
    KeyDecoder decoder;
    decoder.set_utf8(utf8);
    std::vector<int> keys;
    for (char c : bytes) {
        decoder.feed(static_cast<unsigned char>(c), 0, keys);
    }
    // The bytes came at time 0, so the wait is over exactly now. Without this call a lone Esc at
    // the end would still be pending and missing from the result.
    decoder.idle(kEscapeWaitMs, keys);
    return keys;
}

struct DecodeCase {
    const char* name;
    // A std::string and not a char pointer, so that a case can hold a NUL byte by giving its
    // length.
    std::string bytes;
    std::vector<int> keys;
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, GivesTheKeys) {
    EXPECT_EQ(decode(GetParam().bytes), GetParam().keys) << GetParam().name;
}

// Only an LF or NUL right after a CR is swallowed, so LF CR gives two Enters. An Esc that has
// begun no sequence comes out as a key of its own, as in Esc x, while an unfinished or unknown
// sequence vanishes: Esc [ Esc [ B gives just the down key, the first two bytes being lost.
const DecodeCase kCases[] = {
    {"plain text", "aZ ~", {'a', 'Z', ' ', '~'}},
    {"CR", "\r", {'\r'}},
    {"CR LF is one Enter", "\r\n", {'\r'}},
    {"CR NUL is one Enter", std::string("\r\0", 2), {'\r'}},
    {"lone LF", "\n", {'\r'}},
    {"LF LF", "\n\n", {'\r', '\r'}},
    {"CR CR", "\r\r", {'\r', '\r'}},
    {"CR LF twice", "\r\n\r\n", {'\r', '\r'}},
    {"LF CR", "\n\r", {'\r', '\r'}},
    {"CR then a key", "\rx", {'\r', 'x'}},
    {"DEL is backspace", "\x7f", {8}},
    {"BS stays backspace", "\b", {8}},
    {"NUL dropped", std::string("a\0b", 3), {'a', 'b'}},
    {"CP437 high byte", "\xb1\xdb", {0xB1, 0xDB}},
    {"control keys pass", "\x05\x03\t", {5, 3, '\t'}},
    {"up", "\x1b[A", {OD_KEY_UP}},
    {"down", "\x1b[B", {OD_KEY_DOWN}},
    {"right", "\x1b[C", {OD_KEY_RIGHT}},
    {"left", "\x1b[D", {OD_KEY_LEFT}},
    {"home", "\x1b[H", {OD_KEY_HOME}},
    {"end", "\x1b[F", {OD_KEY_END}},
    {"ansi-bbs end", "\x1b[K", {OD_KEY_END}},
    {"vt home", "\x1b[1~", {OD_KEY_HOME}},
    {"vt insert", "\x1b[2~", {OD_KEY_INSERT}},
    {"vt delete", "\x1b[3~", {OD_KEY_DELETE}},
    {"vt end", "\x1b[4~", {OD_KEY_END}},
    {"vt page up", "\x1b[5~", {OD_KEY_PGUP}},
    {"vt page down", "\x1b[6~", {OD_KEY_PGDN}},
    {"ss3 up", "\x1bOA", {OD_KEY_UP}},
    {"ss3 down", "\x1bOB", {OD_KEY_DOWN}},
    {"ss3 right", "\x1bOC", {OD_KEY_RIGHT}},
    {"ss3 left", "\x1bOD", {OD_KEY_LEFT}},
    {"ss3 home", "\x1bOH", {OD_KEY_HOME}},
    {"ss3 end", "\x1bOF", {OD_KEY_END}},
    {"modifier ignored", "\x1b[1;5A", {OD_KEY_UP}},
    {"keys around a sequence", "a\x1b[Db", {'a', OD_KEY_LEFT, 'b'}},
    {"two sequences", "\x1b[A\x1b[3~", {OD_KEY_UP, OD_KEY_DELETE}},
    {"unknown csi dropped", "\x1b[Zx", {'x'}},
    {"unknown tilde dropped", "\x1b[99~x", {'x'}},
    {"overlong csi dropped", "\x1b[1111111111111111~x", {'x'}},
    {"unknown ss3 dropped", "\x1bOPx", {'x'}},
    {"lone Esc", "\x1b", {kEsc}},
    {"Esc Esc", "\x1b\x1b", {kEsc, kEsc}},
    {"Esc then a letter", "\x1bx", {kEsc, 'x'}},
    {"Esc then Enter", "\x1b\r", {kEsc, '\r'}},
    {"csi broken by CR", "\x1b[1\r", {'\r'}},
    {"csi broken by Esc", "\x1b[\x1b[B", {OD_KEY_DOWN}},
    {"unfinished csi dropped", "\x1b[", {}},
};

INSTANTIATE_TEST_SUITE_P(Keys, DecodeTable, ::testing::ValuesIn(kCases));

TEST(KeyDecoder, LoneEscWaitsForTheClock) {
    KeyDecoder decoder;
    std::vector<int> keys;
    decoder.feed(0x1B, 1000, keys);
    EXPECT_TRUE(decoder.pending());
    decoder.idle(1000 + kEscapeWaitMs - 1, keys);
    EXPECT_TRUE(keys.empty());
    decoder.idle(1000 + kEscapeWaitMs, keys);
    EXPECT_EQ(keys, std::vector<int>{kEsc});
    EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, SequenceSplitInTimeIsStillOneKey) {
    KeyDecoder decoder;
    std::vector<int> keys;
    decoder.feed(0x1B, 1000, keys);
    decoder.feed('[', 1060, keys);
    decoder.feed('A', 1150, keys); // each byte within the wait of the one before
    EXPECT_EQ(keys, std::vector<int>{OD_KEY_UP});
}

TEST(KeyDecoder, ByteAfterTheWaitFollowsAnEscKey) {
    KeyDecoder decoder;
    std::vector<int> keys;
    decoder.feed(0x1B, 1000, keys);
    // Feed settles the old Esc itself, with no idle call between, and a gap equal to the wait
    // already counts as over. Otherwise Esc O A would be the up key.
    decoder.feed('O', 1000 + kEscapeWaitMs, keys);
    decoder.feed('A', 1000 + kEscapeWaitMs, keys);
    EXPECT_EQ(keys, (std::vector<int>{kEsc, 'O', 'A'}));
}

TEST(KeyDecoder, LineFeedLongAfterCrIsAnotherEnter) {
    KeyDecoder decoder;
    std::vector<int> keys;
    decoder.feed('\r', 1000, keys);
    // A CR swallows the LF only for a while: the table's CR LF, both at time 0, is one Enter, and
    // this one ten waits later is a second.
    decoder.feed('\n', 1000 + 10 * kEscapeWaitMs, keys);
    EXPECT_EQ(keys, (std::vector<int>{'\r', '\r'}));
}

TEST(KeyDecoder, EndOfInputSettlesALoneEsc) {
    KeyDecoder decoder;
    std::vector<int> keys;
    decoder.feed('a', 0, keys);
    decoder.feed(0x1B, 0, keys);
    // No time passes here, so finish alone has to give out the pending Esc.
    decoder.finish(keys);
    EXPECT_EQ(keys, (std::vector<int>{'a', kEsc}));
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
};

class Utf8Table : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Table, MapsToCp437) {
    EXPECT_EQ(decode(GetParam().bytes, true), GetParam().keys) << GetParam().name;
}

// C3 A9 holds the bits of 3 * 64 + 41 = 233, e acute, which is 0x82 in CP437. The two dropped
// glyphs have the CP437 codes 8 and 5, and would otherwise arrive as backspace and a control key.
const Utf8Case kUtf8Cases[] = {
    {"ascii", "ab", {'a', 'b'}},
    {"e acute", "\xc3\xa9", {0x82}},
    {"medium shade", "\xe2\x96\x92", {0xB1}},
    {"box corner", "\xe2\x94\x8c", {0xDA}},
    {"no CP437 glyph",
     "\xe2\x82\xac"
     "a",
     {'a'}},
    {"glyph of a control code dropped",
     "\xe2\x97\x98"
     "a",
     {'a'}},
    {"club glyph dropped", "\xe2\x99\xa3", {}},
    {"broken sequence keeps the next key",
     "\xc3"
     "A",
     {'A'}},
    {"stray continuation byte",
     "\xa9"
     "b",
     {'b'}},
    {"invalid byte",
     "\xff"
     "c",
     {'c'}},
    {"overlong form",
     "\xc0\xaf"
     "d",
     {'d'}},
    {"Esc inside a sequence", "\xe2\x96\x1b[A", {OD_KEY_UP}},
    {"unfinished at the end", "\xe2\x96", {}},
};

INSTANTIATE_TEST_SUITE_P(Utf8, Utf8Table, ::testing::ValuesIn(kUtf8Cases));

TEST(KeyDecoder, Cp437CallerBytesAreNotUtf8) {
    // With UTF-8 off, the pair that the table above turns into one 0x82 stays two keys.
    EXPECT_EQ(decode("\xc3\xa9", false), (std::vector<int>{0xC3, 0xA9}));
}

TEST(KeyDecoder, Utf8CharacterSplitBetweenReads) {
    KeyDecoder decoder;
    decoder.set_utf8(true);
    std::vector<int> keys;
    decoder.feed(0xE2, 0, keys);
    decoder.feed(0x96, 20, keys);
    EXPECT_TRUE(keys.empty());
    decoder.feed(0x92, 40, keys);
    EXPECT_EQ(keys, std::vector<int>{0xB1});
}

} // namespace

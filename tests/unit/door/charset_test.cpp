// CP437 to UTF-8 and back, and the UTF-8 decoder for typed input.
#include <gtest/gtest.h>

#include <string>

#include "door/charset.h"
#include "screen_fixture.h"

namespace {

// Checks the character conversions in both directions, then their use in terminal output. A
// handwritten table pins known glyphs, because the round trip over all 256 bytes would also pass
// with two tables that agree on a wrong glyph. The wire tests compare the bytes sent, fetched with
// take(), and one of them also checks the screen model, which must hold CP437 whatever the wire
// carries.
struct GlyphCase {
    unsigned char cp437;
    const char* utf8;
};

TEST(Charset, GlyphsOfTheGame) {
    const GlyphCase cases[] = {
        {0xDA, "\u250C"}, {0xC4, "\u2500"}, {0xBF, "\u2510"}, {0xB3, "\u2502"}, {0xC0, "\u2514"},
        {0xD9, "\u2518"}, {0xB7, "\u2556"}, {0xD4, "\u2558"}, {0xBC, "\u255D"}, {0xCD, "\u2550"},
        {0xBA, "\u2551"}, {0xC9, "\u2554"}, {0xB1, "\u2592"}, {0xB0, "\u2591"}, {0xDB, "\u2588"},
        {0x05, "\u2663"}, {0x01, "\u263A"}, {0x0B, "\u2642"}, {0x1A, "\u2192"}, {0x7F, "\u2302"},
        {0x82, "\u00E9"}, {0xE1, "\u00DF"}, {0xFF, "\u00A0"}, {'A', "A"},
    };
    for (const GlyphCase& c : cases) {
        // The cast makes a failure print the byte as a number instead of a raw character.
        EXPECT_EQ(cp437_to_utf8(c.cp437), std::string(c.utf8)) << int(c.cp437);
    }
}

TEST(Charset, RealControlsPassThrough) {
    for (unsigned char control : {0x00, 0x07, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x1B}) {
        // Built with an explicit length because 0x00 must give one NUL byte, where a C string
        // would give an empty text.
        EXPECT_EQ(cp437_to_utf8(control), std::string(1, static_cast<char>(control)))
            << int(control);
    }
}

TEST(Charset, EveryGlyphDecodesAndMapsBack) {
    // The counter is an int; an unsigned char would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const std::string_view utf8 = cp437_to_utf8(static_cast<unsigned char>(b));
        char32_t cp = 0;
        ASSERT_EQ(
            utf8_decode(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), &cp),
            static_cast<int>(utf8.size()))
            << b;
        EXPECT_EQ(cp, cp437_to_unicode(static_cast<unsigned char>(b))) << b;
        // This holds for all bytes only if no two of them share a code point.
        EXPECT_EQ(unicode_to_cp437(cp), b) << b;
    }
}

TEST(Charset, UnicodeOutsideCp437HasNoByte) {
    EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1); // euro sign
    EXPECT_EQ(unicode_to_cp437(U'\U0001F600'), -1);
    EXPECT_EQ(unicode_to_cp437(U'\u2592'), 0xB1);
}

// A positive result is the number of bytes used, 0 means the sequence is incomplete, and -1 means
// it is invalid. code_point is compared only for positive results.
struct DecodeCase {
    const char* bytes;
    int result;
    char32_t code_point;
};

TEST(Charset, Utf8Decoder) {
    const DecodeCase cases[] = {
        {"a", 1, U'a'},
        {"\xC3\xA9", 2, U'\u00E9'},
        {"\xE2\x94\x80", 3, U'\u2500'},
        {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"\xE2\x94", 0, 0}, // cut short: more may come
        {"\xF0\x9F", 0, 0},
        {"\x80", -1, 0}, // a continuation byte cannot start
        {"\xFF", -1, 0},
        {"\xC0\xAF", -1, 0},         // overlong '/'
        {"\xE0\x80\xAF", -1, 0},     // overlong
        {"\xED\xA0\x80", -1, 0},     // surrogate
        {"\xF4\x90\x80\x80", -1, 0}, // beyond U+10FFFF
        {"\xE2\x41\x80", -1, 0},     // broken continuation
    };
    for (const DecodeCase& c : cases) {
        char32_t cp = 0;
        const std::string in(c.bytes);
        EXPECT_EQ(utf8_decode(reinterpret_cast<const unsigned char*>(in.data()), in.size(), &cp),
                  c.result)
            << in;
        if (c.result > 0) {
            EXPECT_EQ(cp, c.code_point) << in;
        }
    }
}

using Utf8Wire = ScreenTest;

// The wire gets UTF-8 glyphs, escape sequences stay as sent, the model keeps CP437.
TEST_F(Utf8Wire, TranslatesTextButNotCodes) {
    od_control.char_set = OdCharSet::utf8;
    const char art[] = "\x1b[2;3H\xDA\xC4\x05\xB1\r\n\x1b[1;31mA";
    od_disp_emu(art, true);
    EXPECT_EQ(take(), "\x1b[2;3H\u250C\u2500\u2663\u2592\r\n\x1b[1;31mA");
    // The cursor code starts the text at column 3, hence the two leading spaces.
    EXPECT_EQ(screen().row_text(2), "  \xDA\xC4\x05\xB1");
    // The line end moves to row 3, column 1. Red is 4 and the bold code adds the bright bit 8,
    // giving 0x0C.
    EXPECT_EQ(screen().cell(3, 1).attribute, 0x0C);
}

TEST_F(Utf8Wire, Cp437GoesOutUnchanged) {
    od_disp_emu("\xDA\xC4\x05", true);
    EXPECT_EQ(take(), "\xDA\xC4\x05");
}

// A byte sent with od_putch below 0x20 is a control in every character set (the
// terminal test's ENQ must reach a UTF-8 terminal as ENQ); the same byte in text
// is a character, the club of the art.
struct ControlCase {
    const char* name;
    void (*send)();
    std::string cp437;
    std::string utf8;
    int columns_moved; // in the screen model
};

TEST_F(Utf8Wire, ControlsSentAsControlsAndGlyphsAsGlyphs) {
    const ControlCase cases[] = {
        {"ENQ by od_putch", [] { od_putch(0x05); }, "\x05", "\x05", 0},
        {"SOH by od_putch", [] { od_putch(0x01); }, "\x01", "\x01", 0},
        {"bell by od_putch", [] { od_putch('\a'); }, "\a", "\a", 0},
        {"backspace by od_putch", [] { od_putch('\b'); }, "\b", "\b", -1},
        {"carriage return by od_putch", [] { od_putch('\r'); }, "\r", "\r", -5},
        {"club in text", [] { od_printf("\x05"); }, "\x05", "\u2663", 1},
        {"club in art", [] { od_disp_emu("\x05", true); }, "\x05", "\u2663", 1},
        {"bells in text", [] { od_printf("\a\a"); }, "\a\a", "\a\a", 0},
        {"house by od_putch", [] { od_putch(0x7F); }, "\x7F", "\u2302", 1},
        {"e acute by od_putch", [] { od_putch(0x82); }, "\x82", "\u00E9", 1},
        // Behind a sequence the colour rewriting still holds, as a terminal gets them.
        {"ENQ after half a reset",
         [] {
             od_disp_emu("\x1b[", true);
             od_putch(0x05);
         },
         "\x1b[\x05", "\x1b[\x05", 0},
    };
    for (const bool utf8 : {false, true}) {
        for (const ControlCase& c : cases) {
            od_control.char_set = utf8 ? OdCharSet::utf8 : OdCharSet::cp437;
            od_clr_scr();
            od_printf("\x1b[3;6H");
            take();
            c.send();
            EXPECT_EQ(take(), utf8 ? c.utf8 : c.cp437) << c.name << (utf8 ? " (UTF-8)" : "");
            EXPECT_EQ(screen().cursor_column(), 6 + c.columns_moved) << c.name;
            // Nothing is drawn for a control.
            EXPECT_EQ(screen().row_text(3).empty(), c.columns_moved <= 0) << c.name;
        }
    }
}

} // namespace

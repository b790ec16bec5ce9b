// The caller's character sets: the toolkit and its screen model work in CP437 (what
// BBS clients and the game's art expect); a UTF-8 terminal gets each CP437 byte as
// its Unicode glyph and types UTF-8 that maps back to CP437 where it can.
#pragma once

#include <cstddef>
#include <string_view>

// The controls a terminal obeys wherever they stand in text: NUL, BEL, BS, TAB,
// LF, FF, CR and ESC. Every other byte of text is a character (in CP437, 0x01-0x1F
// and 0x7F are pictures: 0x05 is the club).
bool is_text_control(unsigned char ch);

// The UTF-8 form of a CP437 byte. The real controls NUL, BEL, BS, TAB, LF, FF, CR
// and ESC come back as themselves (one byte); every other code, 0x01-0x1F and 0x7F
// included, is its glyph (for example 0x05 is U+2663, 0xB1 is U+2592).
std::string_view cp437_to_utf8(unsigned char ch);

// The Unicode code point shown for a CP437 byte (the control itself for the real
// controls listed above).
char32_t cp437_to_unicode(unsigned char ch);

// The CP437 byte for a Unicode code point, or -1 when CP437 has no such glyph.
// ASCII maps to itself.
int unicode_to_cp437(char32_t code_point);

// Decodes one UTF-8 sequence from the start of bytes. Returns the number of bytes
// it took (1 to 4) with the code point in *code_point; 0 when the bytes end inside
// a sequence that may still be completed; -1 when the first byte does not begin a
// valid sequence (the caller drops that one byte). Overlong forms, surrogates and
// code points beyond U+10FFFF are invalid.
int utf8_decode(const unsigned char* bytes, size_t size, char32_t* code_point);

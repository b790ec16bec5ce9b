// The colour-name parser: names as the game writes them, to PC attributes, and
// written as short as they read alike; texts as od_printf shows them, with an
// open code closed, and as a caller's eye reads them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "door/colour_codes.h"

namespace {

struct ColourCase {
    const char* name;
    int current;
    int expected;
};

class ColourNames : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourNames, GiveTheirAttribute) {
    const ColourCase& c = GetParam();
    EXPECT_EQ(colour_code_attribute(c.name, c.current), c.expected)
        << "\"" << c.name << "\" from " << c.current;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColourNames,
    ::testing::Values(
        // The plain colours, dark unless said otherwise.
        ColourCase{"black", 0x07, 0x00}, ColourCase{"blue", 0x07, 0x01},
        ColourCase{"green", 0x07, 0x02}, ColourCase{"cyan", 0x07, 0x03},
        ColourCase{"red", 0x07, 0x04}, ColourCase{"magenta", 0x07, 0x05},
        ColourCase{"brown", 0x07, 0x06}, ColourCase{"white", 0x0F, 0x07},
        ColourCase{"grey", 0x0F, 0x07},
        // Yellow is bright brown; bright black and bright white are 8 and 15.
        ColourCase{"yellow", 0x07, 0x0E}, ColourCase{"bright yellow", 0x07, 0x0E},
        ColourCase{"dark yellow", 0x07, 0x06}, ColourCase{"bright black", 0x07, 0x08},
        ColourCase{"bright white", 0x07, 0x0F},
        // Case-blind, word by word, blanks around and between words.
        ColourCase{"Bright Red flashing", 0x07, 0x8C}, ColourCase{"BRIGHT GREEN", 0x07, 0x0A},
        ColourCase{"bright blue ", 0x07, 0x09}, ColourCase{" cyan", 0x07, 0x03},
        ColourCase{"dark   green", 0x0A, 0x02}, ColourCase{"bright flashing red", 0x07, 0x8C},
        // Backgrounds; a name without "on" puts the background back to black.
        ColourCase{"dark blue on white", 0x07, 0x71}, ColourCase{"blue on grey", 0x07, 0x71},
        ColourCase{"black on white", 0x07, 0x70}, ColourCase{"Bright red on blue", 0x07, 0x1C},
        ColourCase{"bright white on flashing red", 0x07, 0xCF},
        ColourCase{"white on bright blue", 0x07, 0x97}, ColourCase{"green", 0x1C, 0x02},
        ColourCase{"Green on Flashing", 0x07, 0x82},
        // Without a foreground colour the current one stays.
        ColourCase{"bright", 0x04, 0x0C}, ColourCase{"flashing", 0x1A, 0x82},
        // Unknown words are passed over; nothing known changes nothing.
        ColourCase{"bright foo green", 0x07, 0x0A}, ColourCase{"reddish", 0x1E, 0x1E},
        ColourCase{"DarkBlue", 0x0C, 0x0C}, ColourCase{"", 0x1E, 0x1E},
        ColourCase{"   ", 0x2A, 0x2A}));

TEST(WithoutColourCodes, LeavesTheTextAsOdPrintfShowsIt) {
    struct Case {
        const char* text;
        char code;
        const char* shown;
    };
    const Case cases[] = {
        {"Vic", '`', "Vic"},
        {"Vi``c", '`', "Vic"},           // the empty name
        {"`red`Vic", '`', "Vic"},        // a whole name, not one character
        {"V`bright red`ic", '`', "Vic"}, // a name of several words
        {"`red``blue`", '`', ""},        // nothing but names
        {"Vic`", '`', "Vic"},            // a code character without a partner
        {"V`ic", '`', "Vic"},            // dropped alone, the rest shown
        {"`a`b`c", '`', "bc"},           // pairs from the left
        {"~red~Vic`x`", '~', "Vic`x`"},  // only the code character in force
        {"", '`', ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(without_colour_codes(c.text, c.code), c.shown) << c.text;
    }
}

// The shorter spelling selects the very attribute the name does, from every
// current attribute.
TEST(ShortestColourName, ReadsAlikeFromEveryAttribute) {
    struct Case {
        const char* name;
        std::optional<std::string> shortest;
    };
    const Case cases[] = {
        {"Dark Green", "green"},
        {"Bright Green", "Bright Green"}, // nothing shorter
        {"dark yellow", "brown"},
        {"bright brown", "yellow"},
        {"dark blue on white", "blue on white"},
        {"red on black", "red"},
        {"Bright white on flashing red", "Bright white on flashing red"}, // as long
        {"Bright Red on dark blue", "bright red on blue"},
        {"bright foo green", "bright green"},
        {"dark bright", "dark bright"}, // no foreground colour: the current one's
        {"reddish", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> shortest = shortest_colour_name(c.name);
        EXPECT_EQ(shortest, c.shortest);
        for (int current = 0; shortest && current <= 0xFF; ++current) {
            ASSERT_EQ(colour_code_attribute(*shortest, current),
                      colour_code_attribute(c.name, current))
                << current;
        }
    }
}

TEST(WithClosedColourCodes, DropsOnlyTheCodeCharacterWithoutAPartner) {
    struct Case {
        const char* text;
        const char* closed;
    };
    const Case cases[] = {
        {"V`0ic", "V0ic"},         {"`red`Vic", "`red`Vic"}, {"`red`Vic`", "`red`Vic"},
        {"`a`b`c", "`a`bc"},       {"Vi``c", "Vi``c"},       {"`", ""},
        {"~red~V`ic", "~red~Vic"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_closed_colour_codes(c.text, '`'), c.closed) << c.text;
        EXPECT_EQ(without_colour_codes(c.closed, '`'), without_colour_codes(c.text, '`')) << c.text;
    }
}

TEST(VisibleText, DrawsWhatShowsInItsBackgroundsColourAsBlanks) {
    struct Case {
        const char* text;
        int start;
        const char* visible;
    };
    const Case cases[] = {
        {"Vic`black`.", 0x0A, "Vic "},
        {"`white on white`ab`bright white on white`c", 0x0A, "  c"},
        {"`black on white`x`red on red`y`red on blue`z", 0x0A, "x z"},
        // Without a foreground colour the line's own is made dark.
        {"Vic`on green`.", 0x0A, "Vic "},
        {"Vic`on cyan`.", 0x0A, "Vic."},
        {"Vic`on cyan`.", 0x0B, "Vic "},
        {"`bright black`Vic", 0x0A, "Vic"},
        {"V`ic", 0x0A, "Vic"},
        {"Vic", 0x00, "   "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visible_text(c.text, '`', c.start), c.visible) << c.text;
    }
}

} // namespace

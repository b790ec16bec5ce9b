// The readable form of an item catalogue. One block per item, one field per line
// as "keyword: value"; '#' lines and blank lines are comments:
//
//   item: 3         the item number: 1, 2, 3 ... in TREASURE.DAT, -1, -2, -3 ...
//                   in SPECIAL.DAT, in order and without gaps (record n is item n)
//   name: ...       at most 30 characters (the inventory list shows 20)
//   text: ...       exactly six lines: the description when the item is looked at
//   used: ...       the message after a use that leaves uses over
//   spent: ...      the message when the last use is spent
//   picture: 6      the art topic OBJS0006
//   uses: 3         the uses an item carries when found (0: works while carried)
//   defence: 1      optional effect dice, 0 when left out; draws of 0..50 for
//   strength, hit_points, hit_max, and of 0..8 for charm, gold, gems,
//   experience; a negative count takes away
//   sale_gold, sale_gems   optional merchant prices
//
// Values run from after the colon and its blanks to the end of the line. Texts are
// CP437 bytes without control characters or colour codes, each at most 68
// characters, the width of the windows that show them.
#pragma once

#include <string>
#include <vector>

#include "igm_sdk/common/types.h"

namespace kelvcat {

struct Diagnostic {
    size_t line = 0; // the source line, from 1; 0 for the source as a whole
    std::string text;
};

struct Catalogue {
    int sign = 1; // 1 for treasures (items 1, 2 ...), -1 for specials (-1, -2 ...)
    std::vector<kelvora::TreasureRecord> items; // items[i] is record i + 1
};

// Reads a whole source. False with the first fault in error; what is accepted but
// shows badly on a screen (a name the list cuts) goes to warnings.
bool parse_catalogue(const std::string& text, Catalogue* catalogue,
                     std::vector<Diagnostic>* warnings, Diagnostic* error);

// The source form of a catalogue, which parses back to the same records (texts
// lose leading blanks; fields this system does not use are left out).
std::string format_catalogue(const Catalogue& catalogue);

} // namespace kelvcat

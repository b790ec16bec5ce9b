// Texts that name warriors and then say what matters (a node number, an amount,
// the line end) are made to fit their 120-byte slot by shortening the names in
// them, so the slot's cut never falls on the part that carries the meaning.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "igm_sdk/common/types.h"

namespace kelvora {

using NameList = std::vector<std::string>;

// The most characters a text slot holds.
constexpr size_t kSlotTextLength = kTextSlotSize - 1;

// Shortens the longest of names by one character, and further back when that
// would leave a colour code open (it would swallow the text after the name).
// False when every name is empty already.
bool shorten_longest_name(NameList& names);

// Composes out (kComposedTextSize bytes) with compose(out, names); while the text
// is longer than a slot holds, the names are shortened, longest first, and the
// text composed again.
template <typename Compose>
void compose_to_fit(char* out, NameList names, Compose compose) {
    compose(out, names);
    while (std::strlen(out) > kSlotTextLength && shorten_longest_name(names)) {
        compose(out, names);
    }
}

} // namespace kelvora

// Shortening the names inside a text that must fit its slot: one character at a
// time from the longest name, never stopping inside a back-quoted colour name.
#include "igm_sdk/actions/fitted_text.h"

#include <algorithm>

namespace kelvora {

bool shorten_longest_name(NameList& names) {
    const auto longest = std::max_element(
        names.begin(), names.end(),
        [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    if (longest == names.end() || longest->empty()) {
        return false;
    }
    std::string& name = *longest;
    name.pop_back();
    if (std::count(name.begin(), name.end(), '`') % 2 == 1) {
        name.erase(name.rfind('`'));
    }
    return true;
}

} // namespace kelvora

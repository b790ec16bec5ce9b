// Finding the caller's LORD warrior in PLAYER.DAT: by the caller's real name,
// then by the alias, the way LORD recorded the board's user name when the
// warrior was made.
#pragma once

#include <string>

#include "igm_sdk/common/types.h"

namespace kelvora::kelvdoor {

enum class LookupResult { found, not_found, no_player_file };

struct FoundWarrior {
    int account = -1;
    PlayerRecord rec = {};
    const char* how = ""; // which comparison found it
};

// Searches lord_dir's PLAYER.DAT (found whatever the letter case of its name),
// in this order, taking the first record that matches: real_name equal to the
// caller's real name; real_name equal to the alias. Names are compared without regard to case, to
// the host's colour codes or to blanks around them; empty names match nothing. no_player_file when
// PLAYER.DAT cannot be read.
LookupResult find_warrior(const std::string& lord_dir, const std::string& real_name,
                          const std::string& alias, FoundWarrior* found);

} // namespace kelvora::kelvdoor

// Finding the caller's LORD warrior in PLAYER.DAT by the one name LORD keeps for
// this board: the user name it recorded when the warrior was made, which is the
// caller's real name or, on a LORD set to record aliases, the alias.
#pragma once

#include <string>

#include "igm_sdk/common/types.h"

namespace kelvora::kelvdoor {

enum class LookupResult { found, not_found, no_player_file };

// Which of the drop file's names LORD records as the user name.
enum class NameMode { real_name, alias };

struct FoundWarrior {
    int account = -1;
    PlayerRecord rec = {};
};

// Searches lord_dir's PLAYER.DAT (found whatever the letter case of its name)
// for the first record whose recorded user name is the drop file's real_name,
// or its alias in NameMode::alias; the other name is never tried, since on most
// boards an alias may be anyone's name. Names are compared without regard to
// case, to the host's colour codes or to blanks around them; an empty name
// matches nothing. no_player_file when PLAYER.DAT cannot be read.
LookupResult find_warrior(const std::string& lord_dir, const std::string& real_name,
                          const std::string& alias, NameMode mode, FoundWarrior* found);

} // namespace kelvora::kelvdoor

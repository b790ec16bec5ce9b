// Two read-only screens about warriors: the list of every LORD player and
// Kelvoran, and the caller's own warrior information.
#pragma once

#include "igm_sdk/common/types.h"

namespace kelvora {

void ShowPlayersList();
void PlayersInfo(const PlayerRecord& rec);

} // namespace kelvora

// The demo realm's band of Kelvorans, made before anybody visits.
#pragma once

#include <string>

namespace kelvora::lordhost {

// Makes the band in the data directory of door_dir's KELVORA.CFG when it has none
// yet, as the realm's first visit would (the caller at account is the template),
// but with nobody on line to be told of each newcomer. lord_dir and door_dir end
// in '/'. False with a message on stderr when the band could not be made.
bool make_demo_band(const std::string& lord_dir, const std::string& door_dir, int account);

} // namespace kelvora::lordhost

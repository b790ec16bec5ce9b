// The death check every menu loop makes: the death scene with the fairy,
// Minerva's paid resurrection and the final death, or, for the living, the end of
// spells whose time is up.
#pragma once

namespace kelvora {

void Alive();

} // namespace kelvora

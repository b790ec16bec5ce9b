// Telegrams: up to three lines from the realm's hub to the caller on another node,
// wherever in the series' modules that caller is.
#pragma once

namespace kelvora {

// Asks for a node or a name (L lists who is on line, Q or nothing gives up),
// takes the lines and sends them as an action with no stat changes.
void SendTelegram();

} // namespace kelvora

// The roster of every warrior by name: the callers of the host's player file in
// file order, then the non-player warriors of NPC.DAT, read 21 name bytes per
// record. Rebuilt from the files on every call.
#pragma once

namespace kelvora {

// Frees the previous roster and builds a new one into list. Records named X are
// skipped (except record 0), keeping their numbers counted. No more records are
// read than the files can honestly hold: 32768 callers, 127 non-player warriors.
void GetPlayersList(int with_npcs);

// Frees every entry; list becomes empty.
void free_players_list();

} // namespace kelvora

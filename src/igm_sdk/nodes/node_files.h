// The node message files: a queue of actions per node (ACTION.<n>, taken by
// renaming it to ACTTEMP.<n>) and a file of chat lines per node (CHAT.<n>), both
// appended to by any node under an exclusive open and taken by their own node.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "igm_sdk/common/types.h"

namespace kelvora {

// The most a node takes of one queue at once: kQueueRecordsMax actions (200 KB,
// each shown to the caller) from ACTION.<n>, kChatCallsMax chat calls (three
// slots each, 1.4 MB) from CHAT.<n>. Far above an honest backlog, which a node
// clears at every poll (a thousand callers chatting every five seconds give 200
// calls a second), and far below what would fill a session's memory; a queue
// that holds more is taken whole, the rest dropped unread with a line in the log.
constexpr size_t kQueueRecordsMax = 512;
constexpr size_t kChatCallsMax = 4096;
constexpr size_t kChatSlotsMax = 3 * kChatCallsMax;

// Target node codes.
constexpr int16_t kEveryNode = -5;
constexpr int16_t kNonPlayerTarget = -4;

// Sends one action to target_node (a node, kEveryNode, or kNonPlayerTarget, which
// applies it to opponent at once and stores it). arena_only 1 reaches nodes
// inside the arena, 0 nodes with a live presence; include_self lets a broadcast
// reach this node. False when it could not be delivered to a node it was for (a
// queue that could not be opened or written), or the warrior not stored; a node
// without a caller is passed over and is no failure.
bool IGMAction(const char* text1, const char* text2, const char* text3, int16_t hit_points,
               int16_t hit_max, int16_t charm, int32_t experience, int32_t gold, int32_t bank,
               int16_t lays, int16_t kids, int16_t strength, int16_t defence, int16_t forest_fights,
               int16_t player_fights, int16_t gems, int16_t target_node, int16_t arena_only,
               int16_t include_self);

// Takes this node's queue and applies it to player, showing each record; the texts
// are shown without control bytes, whoever wrote them. Records past the first
// kQueueRecordsMax are dropped.
void ProcessIGMAction(int in_arena);

// Appends three text slots to the CHAT file of each target node inside the arena.
// False, as for IGMAction, when a node inside the arena could not be reached.
bool Announce(const char* text1, const char* text2, const char* text3, int16_t target_node,
              int16_t include_self);

// Tells the sender that what it sent (what: "chat line", "telegram"...) could not
// be delivered: one line, however many nodes it was for.
void report_not_delivered(const char* what);

// One chat line as it was appended: a 120-byte slot, always NUL-terminated here.
using ChatSlot = std::array<char, kTextSlotSize>;

// Takes CHAT.<node> away from its senders (renamed to CHATTEMP.<node> under the
// lock, so no line appended meanwhile is lost), fills slots with its whole slots in
// file order, empty ones included, and removes the file; a slot cut short at the
// end is dropped, and so is what lies past the first kChatSlotsMax slots. False, with slots empty,
// when there was no file, when a sender held it (it stays for the next pass) or when it could not
// be read.
bool take_chat_lines(std::vector<ChatSlot>& slots);

} // namespace kelvora

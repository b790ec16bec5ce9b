// Texts read from other nodes' files (queued actions, chat lines, arena handles,
// presence names) are shown on this caller's screen: whatever wrote them, only
// text and colour codes may reach the caller's terminal.
#pragma once

namespace kelvora {

// Removes from text, in place, every control byte (0x01 to 0x1F and DEL), so that
// a sender cannot move the cursor, clear the screen or ring the bell here. With
// keep_line_ends the "\n\r" pairs the texts end their lines with stay. Colour
// codes and every other byte stay as they are.
void drop_control_bytes(char* text, bool keep_line_ends);

} // namespace kelvora

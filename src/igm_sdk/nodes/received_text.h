// Texts read from other nodes' files (queued actions, chat lines, arena handles,
// presence names) are shown on this caller's screen: whatever wrote them, only
// text and colour codes may reach the caller's terminal.
#pragma once

namespace kelvora {

// Removes from text, in place, every control byte (0x01 to 0x1F and DEL) and
// every byte that opens a sequence on a terminal in 8-bit mode (0x90, 0x98, 0x9B,
// 0x9D, 0x9E, 0x9F), so that a sender cannot move the cursor, clear the screen,
// ring the bell or command the terminal here. With keep_line_ends the "\n\r"
// pairs the texts end their lines with stay. Colour codes and every other byte
// (the CP437 letters among them) stay as they are.
void drop_control_bytes(char* text, bool keep_line_ends);

} // namespace kelvora

// Entering a message of up to three lines for a page, a whisper or a telegram,
// and the help screen on the colour names callers may put in such messages.
#pragma once

#include "igm_sdk/common/types.h"

namespace kelvora {

// The most characters typed into one line of a message.
constexpr int kChatFieldLength = 53;

// Fills line_1..line_3 (120 bytes each) with the composed lines: the first as
// "<sender> : <text>", the others indented under its text. A line not entered
// is left empty; an empty line or Esc ends the entry. first_char starts the first
// field (0 for none); window_title heads the entry window on graphics terminals.
void GetChatLines(char* line_1, char* line_2, char* line_3, char first_char,
                  const char* sender_name, const char* window_title);

// A message as GetChatLines composes it: three slots, empty when not entered.
struct ChatLines {
    char text[3][kTextSlotSize] = {};
};

// GetChatLines for a message to one node, under the window title title_format
// (holding one %d for the node).
ChatLines enter_lines_for_node(const char* title_format, int target_node, const char* sender_name);

// Shows the colour help with its examples printed literally, waits for a key,
// and restores the screen it found.
void ColorHelp();

} // namespace kelvora

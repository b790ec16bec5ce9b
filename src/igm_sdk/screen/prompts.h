// The interaction primitives every screen uses: the pause, the menu key reader
// that keeps taking this node's actions while it waits, and the two boxed
// prompts (window form for ANSI/RIP callers, plain form otherwise).
#pragma once

namespace kelvora {

// "< Press any key to continue >" and one key. Does not poll the node's queue.
void pause();
// Discards type-ahead and returns the next key, upper-cased, taking the node's
// queue every third pass and checking the caller is alive on every pass (the
// work the session hands the waits, see wait_work.h).
unsigned char GetMenu();
// Two lines and one of keys ("ANY" for any key). low 1 puts the box at rows 20-23.
unsigned char PromptBox(const char* line1_text, const char* line2_text, const char* keys, int low);
// A question and one line of input into buffer.
void PromptString(const char* question, char* buffer, int max_length, int low_char, int high_char,
                  int low);

} // namespace kelvora

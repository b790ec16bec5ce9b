// od_input_str: a line typed at the cursor, of characters in the range the
// program allows, echoed as it is accepted; backspace takes the last one back.
#include <cstring>

#include "door/door_internal.h"
#include "door/od.h"
#include "door/sequence_bytes.h"

void od_input_str(char* buffer, int max_length, unsigned char min_char, unsigned char max_char) {
    if (buffer == nullptr) {
        return;
    }
    int length = 0;
    for (;;) {
        const int key = od_get_key(true);
        if (key == '\r' || key == 0) {
            break; // Enter, or the exit path runs with nobody left to type
        }
        if (key == '\b') {
            if (length > 0) {
                --length;
                door_write("\b \b", 3);
            }
            continue;
        }
        // Whatever the range, a byte that would open a sequence on another
        // caller's terminal is no character.
        if (key >= min_char && key <= max_char && length < max_length &&
            !opens_terminal_sequence(static_cast<unsigned char>(key))) {
            buffer[length++] = static_cast<char>(key);
            od_putch(key);
        }
    }
    buffer[length] = '\0';
    door_write("\n\r", 2);
}

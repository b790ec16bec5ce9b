// od_edit_str: a field edited in place on the caller's screen, one position per
// format character, drawn in the highlight colour with the blank character while
// it is edited and in the normal colour once it is left.
#include <cstring>
#include <string>

#include "door/door_internal.h"
#include "door/od.h"
#include "door/sequence_bytes.h"

namespace {

struct Field {
    std::string text;
    size_t cursor = 0;
    size_t width = 0;
    int row = 1;
    int column = 1;
    int highlight = 0x07;
    unsigned char blank = ' ';
    bool insert = true;
};

// Repaints the field from position from to its end, then puts the cursor back.
void paint(const Field& field, size_t from, int attribute, unsigned char blank) {
    od_set_cursor(field.row, field.column + static_cast<int>(from));
    od_set_attrib(attribute);
    std::string cells;
    for (size_t i = from; i < field.width; ++i) {
        cells.push_back(i < field.text.size() ? field.text[i] : static_cast<char>(blank));
    }
    door_write(cells.data(), cells.size());
    od_set_cursor(field.row, field.column + static_cast<int>(field.cursor));
}

void paint_editing(const Field& field, size_t from) {
    paint(field, from, field.highlight, field.blank);
}

void move_left(Field& f) {
    if (f.cursor > 0) {
        --f.cursor;
        od_set_cursor(f.row, f.column + static_cast<int>(f.cursor));
    }
}

void move_right(Field& f) {
    if (f.cursor < f.text.size()) {
        ++f.cursor;
        od_set_cursor(f.row, f.column + static_cast<int>(f.cursor));
    }
}

void move_home(Field& f) {
    f.cursor = 0;
    od_set_cursor(f.row, f.column);
}

void move_end(Field& f) {
    f.cursor = f.text.size();
    od_set_cursor(f.row, f.column + static_cast<int>(f.cursor));
}

void erase_before(Field& f) {
    if (f.cursor > 0) {
        f.text.erase(--f.cursor, 1);
        paint_editing(f, f.cursor);
    }
}

void erase_at(Field& f) {
    if (f.cursor < f.text.size()) {
        f.text.erase(f.cursor, 1);
        paint_editing(f, f.cursor);
    }
}

void toggle_insert(Field& f) {
    f.insert = !f.insert;
}

// The editing keys; Enter and Esc end the edit and are handled apart.
struct EditKey {
    int key;
    void (*act)(Field& field);
};
constexpr EditKey kEditKeys[] = {
    {OD_KEY_LEFT, move_left},       {OD_KEY_RIGHT, move_right}, {OD_KEY_HOME, move_home},
    {OD_KEY_END, move_end},         {'\b', erase_before},       {OD_KEY_DELETE, erase_at},
    {OD_KEY_INSERT, toggle_insert},
};

const EditKey* edit_key(int key) {
    for (const EditKey& entry : kEditKeys) {
        if (entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

// Puts a typed character at the cursor. False when the field had no room.
bool type_character(Field& f, char ch) {
    if (!f.insert && f.cursor < f.text.size()) {
        f.text[f.cursor] = ch;
    } else if (f.text.size() < f.width) {
        f.text.insert(f.cursor, 1, ch);
    } else {
        return false;
    }
    ++f.cursor;
    paint_editing(f, f.cursor - 1);
    return true;
}

} // namespace

int od_edit_str(char* buffer, const char* format, int row, int column, int normal_attribute,
                int highlight_attribute, char blank, unsigned flags) {
    if (buffer == nullptr || format == nullptr || *format == '\0' || !door_ansi_caller() ||
        row < 1 || row > OD_SCREEN_ROWS || column < 1 || column > OD_SCREEN_COLUMNS) {
        return EDIT_RETURN_ERROR;
    }
    Field field;
    field.row = row;
    field.column = column;
    field.width = std::strlen(format);
    // The field stops at the right edge, and short of the last cell of the screen,
    // which scrolls some terminals when written.
    const int room = OD_SCREEN_COLUMNS - column + 1 - (row == OD_SCREEN_ROWS ? 1 : 0);
    if (room < 1) {
        return EDIT_RETURN_ERROR;
    }
    if (field.width > static_cast<size_t>(room)) {
        field.width = static_cast<size_t>(room);
    }
    field.highlight = highlight_attribute;
    field.blank = static_cast<unsigned char>(blank);
    if (flags & EDIT_FLAG_EDIT_STRING) {
        field.text.assign(buffer, strnlen(buffer, field.width));
    }
    field.cursor = field.text.size();
    const std::string initial = field.text;
    bool clear_on_first_key = (flags & EDIT_FLAG_AUTO_DELETE) != 0;
    paint_editing(field, 0);

    // Leaving the field: its text in the normal colour, the rest of it blank.
    auto leave = [&](const std::string& shown, int result) {
        Field last = field;
        last.text = shown.substr(0, field.width);
        last.cursor = last.text.size();
        paint(last, 0, normal_attribute, ' ');
        return result;
    };

    for (;;) {
        const int key = od_get_input(true);
        if (key == 0) {
            return EDIT_RETURN_ERROR; // the exit path runs and nobody is left to type
        }
        const bool first_key = clear_on_first_key;
        clear_on_first_key = false;
        if (key == '\r') {
            std::memcpy(buffer, field.text.data(), field.text.size());
            buffer[field.text.size()] = '\0';
            return leave(field.text, EDIT_RETURN_ACCEPT);
        }
        if (key == 0x1B) {
            if (flags & EDIT_FLAG_ALLOW_CANCEL) {
                return leave(initial, EDIT_RETURN_CANCEL); // the buffer was never touched
            }
            continue;
        }
        if (const EditKey* entry = edit_key(key)) {
            entry->act(field);
            continue;
        }
        if (key < 0x20 || key == 0x7F || key > 0xFF ||
            opens_terminal_sequence(static_cast<unsigned char>(key))) {
            continue; // controls, and the bytes that open a sequence on an 8-bit terminal
        }
        if (first_key) {
            // Typing over a suggested text replaces it.
            field.text.clear();
            field.cursor = 0;
            paint_editing(field, 0);
        }
        if (type_character(field, static_cast<char>(key)) && (flags & EDIT_FLAG_AUTO_ENTER) &&
            field.text.size() == field.width) {
            std::memcpy(buffer, field.text.data(), field.text.size());
            buffer[field.text.size()] = '\0';
            return leave(field.text, EDIT_RETURN_ACCEPT);
        }
    }
}

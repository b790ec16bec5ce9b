// Windows and whole-screen copies: a window keeps the cells it covers so that its
// removal repaints exactly what was there; screen copies are the model's 4000 bytes.
#include <cstring>
#include <string>
#include <vector>

#include "door/door_internal.h"
#include "door/od.h"
#include "door/screen_paint.h"

struct OdWindow {
    int left, top, right, bottom;
    std::vector<ScreenCell> under; // row by row, width cells each
    int cursor_row, cursor_column;
    int attribute;
};

namespace {

// Where the cursor stood and the attribute in force at the last od_save_screen: a
// copy holds only cells, and a restore goes back to the moment it was taken.
int g_saved_row = 1;
int g_saved_column = 1;
int g_saved_attribute = 0x07;

bool rectangle_fits(int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= OD_SCREEN_COLUMNS && bottom <= OD_SCREEN_ROWS &&
           right - left >= 1 && bottom - top >= 1;
}

} // namespace

OdWindow* od_window_create(int left, int top, int right, int bottom, const char* title,
                           int border_attribute, int title_attribute, int inside_attribute,
                           int reserved) {
    (void)reserved;
    if (!door_ansi_caller() || !rectangle_fits(left, top, right, bottom)) {
        return nullptr;
    }
    ScreenModel& screen = door_screen();
    const int width = right - left + 1;
    auto* window = new OdWindow{left,
                                top,
                                right,
                                bottom,
                                {},
                                screen.cursor_row(),
                                screen.cursor_column(),
                                screen.attribute()};
    window->under.reserve(static_cast<size_t>(width * (bottom - top + 1)));
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            window->under.push_back(screen.cell(r, c));
        }
    }

    const unsigned char* box = od_control.box_chars;
    const auto border = static_cast<unsigned char>(border_attribute);
    const auto inside = static_cast<unsigned char>(inside_attribute);
    std::vector<ScreenCell> row(static_cast<size_t>(width));
    auto frame_row = [&](unsigned char first, unsigned char middle, unsigned char last,
                         unsigned char middle_attribute) {
        row[0] = ScreenCell{first, border};
        for (int i = 1; i < width - 1; ++i) {
            row[i] = ScreenCell{middle, middle_attribute};
        }
        row[width - 1] = ScreenCell{last, border};
    };

    frame_row(box[0], box[1], box[2], border);
    // The title needs room for one character between its blanks.
    if (title != nullptr && title[0] != '\0' && width >= 5) {
        // " title " centred in the top edge; a long title is cut, keeping its blanks.
        const int room = width - 2;
        std::string name(title);
        if (static_cast<int>(name.size()) > room - 2) {
            name.resize(static_cast<size_t>(room - 2));
        }
        const std::string text = " " + name + " ";
        const int start = 1 + (room - static_cast<int>(text.size())) / 2;
        for (size_t i = 0; i < text.size(); ++i) {
            row[start + i] = ScreenCell{static_cast<unsigned char>(text[i]),
                                        static_cast<unsigned char>(title_attribute)};
        }
    }
    door_paint_cells(top, left, row.data(), width);
    frame_row(box[3], ' ', box[7], inside);
    for (int r = top + 1; r < bottom; ++r) {
        door_paint_cells(r, left, row.data(), width);
    }
    frame_row(box[4], box[6], box[5], border);
    door_paint_cells(bottom, left, row.data(), width);

    door_move_cursor(top + 1, left + 1);
    door_change_attribute(inside_attribute);
    return window;
}

bool od_window_remove(OdWindow* window) {
    if (window == nullptr) {
        return false;
    }
    ScreenModel& screen = door_screen();
    const int width = window->right - window->left + 1;
    for (int r = window->top; r <= window->bottom; ++r) {
        const ScreenCell* cells = &window->under[static_cast<size_t>((r - window->top) * width)];
        if (door_ansi_caller()) {
            door_paint_cells(r, window->left, cells, width);
        }
        // The model takes the cells even where they were not sent (the bottom-right
        // cell), so it is exactly as before the window.
        for (int i = 0; i < width; ++i) {
            screen.set_cell(r, window->left + i, cells[i]);
        }
    }
    if (door_ansi_caller()) {
        door_move_cursor(window->cursor_row, window->cursor_column);
        door_change_attribute(window->attribute);
    } else {
        screen.set_cursor(window->cursor_row, window->cursor_column);
    }
    screen.set_attribute(window->attribute);
    delete window;
    return true;
}

bool od_save_screen(void* buffer) {
    if (buffer == nullptr) {
        return false;
    }
    const ScreenModel& screen = door_screen();
    screen.save(static_cast<unsigned char*>(buffer));
    g_saved_row = screen.cursor_row();
    g_saved_column = screen.cursor_column();
    g_saved_attribute = screen.attribute();
    return true;
}

bool od_restore_screen(const void* buffer) {
    if (buffer == nullptr) {
        return false;
    }
    ScreenModel& screen = door_screen();
    screen.load(static_cast<const unsigned char*>(buffer));
    if (door_ansi_caller()) {
        door_repaint(1, 1, OD_SCREEN_COLUMNS, OD_SCREEN_ROWS);
        door_move_cursor(g_saved_row, g_saved_column);
        door_change_attribute(g_saved_attribute);
        return true;
    }
    // A plain terminal can only be cleared and written again from the top. Column 80
    // is left out: where a terminal wraps there differs.
    std::string rows[OD_SCREEN_ROWS];
    int last = 0;
    for (int r = 1; r <= OD_SCREEN_ROWS; ++r) {
        rows[r - 1] = screen.row_text(r).substr(0, OD_SCREEN_COLUMNS - 1);
        if (!rows[r - 1].empty()) {
            last = r;
        }
    }
    std::string text = "\x0c";
    for (int r = 1; r <= last; ++r) {
        if (r > 1) {
            text += "\r\n";
        }
        text += rows[r - 1];
    }
    door_write(text.data(), text.size());
    return true;
}

// Painting the caller's screen from cells: one cursor move per row, minimal
// attribute changes between cells, and never the bottom-right cell.
#include "door/screen_paint.h"

#include <algorithm>
#include <cstdio>

#include "door/charset.h"
#include "door/door_internal.h"

void door_move_cursor(int row, int column) {
    char sequence[24];
    const int n =
        std::snprintf(sequence, sizeof sequence, "\x1b[%d;%dH", std::clamp(row, 1, OD_SCREEN_ROWS),
                      std::clamp(column, 1, OD_SCREEN_COLUMNS));
    door_write(sequence, static_cast<size_t>(n));
}

void door_paint_cells(int row, int column, const ScreenCell* cells, int count) {
    if (row < 1 || row > OD_SCREEN_ROWS || column < 1 || column > OD_SCREEN_COLUMNS) {
        return;
    }
    int last = std::min(column + count - 1, OD_SCREEN_COLUMNS);
    if (row == OD_SCREEN_ROWS && last == OD_SCREEN_COLUMNS) {
        --last;
    }
    if (last < column) {
        return;
    }
    door_move_cursor(row, column);
    for (int c = column; c <= last; ++c) {
        const ScreenCell& cell = cells[c - column];
        door_change_attribute(cell.attribute);
        // A cell holding a control (only a copy loaded from outside can) is painted
        // blank: the terminal would obey it.
        const char ch = is_text_control(cell.ch) ? ' ' : static_cast<char>(cell.ch);
        door_write(&ch, 1);
    }
}

void door_repaint(int left, int top, int right, int bottom) {
    ScreenModel& screen = door_screen();
    const int row = screen.cursor_row();
    const int column = screen.cursor_column();
    const int attribute = screen.attribute();
    left = std::clamp(left, 1, OD_SCREEN_COLUMNS);
    right = std::clamp(right, 1, OD_SCREEN_COLUMNS);
    top = std::clamp(top, 1, OD_SCREEN_ROWS);
    bottom = std::clamp(bottom, 1, OD_SCREEN_ROWS);
    ScreenCell cells[OD_SCREEN_COLUMNS];
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            cells[c - left] = screen.cell(r, c);
        }
        door_paint_cells(r, left, cells, right - left + 1);
    }
    door_move_cursor(row, column);
    door_change_attribute(attribute);
}

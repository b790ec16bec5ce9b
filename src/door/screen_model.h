// The 80 x 25 model of the caller's screen: one character and one attribute per
// cell, the cursor and the current attribute, driven by an ANSI interpreter that
// is fed every byte the toolkit sends. Windows save and restore from it and tests
// read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "door/od.h"

struct ScreenCell {
    unsigned char ch = ' ';
    unsigned char attribute = 0x07;
};

class ScreenModel {
  public:
    ScreenModel();
    // Interprets bytes: printable CP437 characters, CR, LF, BS, TAB, FF (clear),
    // BEL (ignored) and ANSI sequences (CUP, CUU/CUD/CUF/CUB, ED, EL, SGR, save and
    // restore cursor). Unknown sequences are consumed without effect. Never fails.
    void feed(const char* bytes, size_t size);
    void clear();
    // Rows and columns count from 1; out-of-range values are clamped.
    const ScreenCell& cell(int row, int column) const;
    void set_cell(int row, int column, ScreenCell cell);
    int cursor_row() const { return cursor_row_; }
    int cursor_column() const { return cursor_column_; }
    void set_cursor(int row, int column);
    int attribute() const { return attribute_; }
    void set_attribute(int attribute) { attribute_ = attribute & 0xFF; }
    // Scrolls the rectangle up by distance lines (down when negative), filling
    // with blanks in fill_attribute (the current attribute when negative, as a
    // terminal fills the line a line feed brings in).
    void scroll(int left, int top, int right, int bottom, int distance, int fill_attribute = -1);
    // How often the whole screen has scrolled up at its bottom row so far (a line
    // feed there, or a wrap past the last cell).
    unsigned scroll_count() const { return scroll_count_; }
    // The row's characters with trailing blanks removed (CP437 bytes).
    std::string row_text(int row) const;
    // All rows joined with '\n', trailing blanks and trailing empty rows removed.
    std::string text() const;
    // 4000 bytes: character, attribute, row by row.
    void save(unsigned char* buffer) const;
    void load(const unsigned char* buffer);

  private:
    void put_char(unsigned char ch);
    void line_feed();
    void run_csi(char final_byte);
    ScreenCell cells_[OD_SCREEN_ROWS][OD_SCREEN_COLUMNS];
    int cursor_row_ = 1;
    int cursor_column_ = 1;
    int saved_row_ = 1;
    int saved_column_ = 1;
    int attribute_ = 0x07;
    bool wrap_pending_ = false;
    unsigned scroll_count_ = 0;
    // ANSI parser state.
    int state_ = 0;
    char params_[32] = {};
    int param_length_ = 0;
};

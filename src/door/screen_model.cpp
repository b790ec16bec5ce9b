// The 80 x 25 screen model and its ANSI interpreter: the cells, the cursor with
// the pending wrap at column 80, scrolling at row 25, and the CSI sequences the
// toolkit and its art send. Every byte sequence is accepted.
#include "door/screen_model.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr int kMaxParams = 16;

// Parser states.
enum : int { kGround = 0, kEscape = 1, kCsi = 2 };

// ANSI colour numbers (SGR 30-37) to PC colours and back: the same swap of red and
// blue, and of yellow and cyan, in both directions.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int clamp_row(int row) {
    return std::clamp(row, 1, OD_SCREEN_ROWS);
}
int clamp_column(int column) {
    return std::clamp(column, 1, OD_SCREEN_COLUMNS);
}

// The parameters of one CSI sequence; an empty or missing parameter reads as 0.
struct CsiParams {
    int value[kMaxParams] = {};
    int count = 0;
    bool is_private = false; // '?' or another marker: none of ours
    int get(int index, int fallback) const {
        if (index >= count || value[index] == 0) {
            return fallback;
        }
        return value[index];
    }
};

CsiParams parse_params(const char* text, int length) {
    CsiParams p;
    if (length > 0 && (text[0] < '0' || text[0] > ';')) {
        p.is_private = true;
    }
    int current = 0;
    bool any = false;
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            // Saturate: nothing on an 80 x 25 screen needs more.
            current = std::min(current * 10 + (c - '0'), 9999);
            any = true;
        } else if (c == ';') {
            if (p.count < kMaxParams) {
                p.value[p.count++] = current;
            }
            current = 0;
            any = true;
        }
    }
    if (any && p.count < kMaxParams) {
        p.value[p.count++] = current;
    }
    return p;
}

} // namespace

ScreenModel::ScreenModel() {
    clear();
}

void ScreenModel::clear() {
    for (auto& row : cells_) {
        for (auto& c : row) {
            c = ScreenCell{' ', static_cast<unsigned char>(attribute_)};
        }
    }
    cursor_row_ = 1;
    cursor_column_ = 1;
    wrap_pending_ = false;
}

const ScreenCell& ScreenModel::cell(int row, int column) const {
    return cells_[clamp_row(row) - 1][clamp_column(column) - 1];
}

void ScreenModel::set_cell(int row, int column, ScreenCell c) {
    if (row < 1 || row > OD_SCREEN_ROWS || column < 1 || column > OD_SCREEN_COLUMNS) {
        return;
    }
    cells_[row - 1][column - 1] = c;
}

void ScreenModel::set_cursor(int row, int column) {
    cursor_row_ = clamp_row(row);
    cursor_column_ = clamp_column(column);
    wrap_pending_ = false;
}

void ScreenModel::scroll(int left, int top, int right, int bottom, int distance,
                         int fill_attribute) {
    left = clamp_column(left);
    right = clamp_column(right);
    top = clamp_row(top);
    bottom = clamp_row(bottom);
    if (left > right || top > bottom || distance == 0) {
        return;
    }
    const int height = bottom - top + 1;
    const ScreenCell blank{
        ' ', static_cast<unsigned char>(fill_attribute < 0 ? attribute_ : fill_attribute)};
    const int shift = std::clamp(distance, -height, height);
    // A line feed at the bottom row scrolls the whole screen, at every line of a
    // long list or of the arena's chat: a row's span moves as one block.
    const size_t width = static_cast<size_t>(right - left + 1);
    auto copy_row = [&](int to, int from) {
        ScreenCell* target = &cells_[to - 1][left - 1];
        if (from != 0) {
            std::memcpy(target, &cells_[from - 1][left - 1], width * sizeof(ScreenCell));
        } else {
            std::fill_n(target, width, blank);
        }
    };
    if (shift > 0) {
        for (int r = top; r <= bottom; ++r) {
            copy_row(r, r + shift <= bottom ? r + shift : 0);
        }
    } else {
        for (int r = bottom; r >= top; --r) {
            copy_row(r, r + shift >= top ? r + shift : 0);
        }
    }
}

std::string ScreenModel::row_text(int row) const {
    const ScreenCell* cells = cells_[clamp_row(row) - 1];
    int end = OD_SCREEN_COLUMNS;
    while (end > 0 && cells[end - 1].ch == ' ') {
        --end;
    }
    std::string text;
    text.reserve(end);
    for (int c = 0; c < end; ++c) {
        text.push_back(static_cast<char>(cells[c].ch));
    }
    return text;
}

std::string ScreenModel::text() const {
    std::string all;
    for (int r = 1; r <= OD_SCREEN_ROWS; ++r) {
        if (r > 1) {
            all.push_back('\n');
        }
        all += row_text(r);
    }
    while (!all.empty() && all.back() == '\n') {
        all.pop_back();
    }
    return all;
}

void ScreenModel::save(unsigned char* buffer) const {
    for (int r = 0; r < OD_SCREEN_ROWS; ++r) {
        for (int c = 0; c < OD_SCREEN_COLUMNS; ++c) {
            *buffer++ = cells_[r][c].ch;
            *buffer++ = cells_[r][c].attribute;
        }
    }
}

void ScreenModel::load(const unsigned char* buffer) {
    for (int r = 0; r < OD_SCREEN_ROWS; ++r) {
        for (int c = 0; c < OD_SCREEN_COLUMNS; ++c) {
            cells_[r][c].ch = *buffer++;
            cells_[r][c].attribute = *buffer++;
        }
    }
}

// Moves down one row, scrolling the whole screen at the bottom.
void ScreenModel::line_feed() {
    wrap_pending_ = false;
    if (cursor_row_ < OD_SCREEN_ROWS) {
        ++cursor_row_;
    } else {
        scroll(1, 1, OD_SCREEN_COLUMNS, OD_SCREEN_ROWS, 1);
        ++scroll_count_;
    }
}

// Writes one glyph; at column 80 the cursor stays and the next glyph wraps first,
// so a full row followed by CR LF does not leave an empty row.
void ScreenModel::put_char(unsigned char ch) {
    if (wrap_pending_) {
        cursor_column_ = 1;
        line_feed();
    }
    cells_[cursor_row_ - 1][cursor_column_ - 1] =
        ScreenCell{ch, static_cast<unsigned char>(attribute_)};
    if (cursor_column_ < OD_SCREEN_COLUMNS) {
        ++cursor_column_;
    } else {
        wrap_pending_ = true;
    }
}

void ScreenModel::feed(const char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (state_ == kEscape) {
            if (b == '[') {
                state_ = kCsi;
                param_length_ = 0;
                continue;
            }
            state_ = kGround;
            if (b == '7') {
                saved_row_ = cursor_row_;
                saved_column_ = cursor_column_;
                continue;
            }
            if (b == '8') {
                set_cursor(saved_row_, saved_column_);
                continue;
            }
            if (b >= 0x20) {
                continue; // another escape of one byte: none of ours
            }
            // A control after ESC cancels the escape and is itself obeyed.
        } else if (state_ == kCsi) {
            if (b >= 0x40 && b <= 0x7E) {
                state_ = kGround;
                run_csi(static_cast<char>(b));
                continue;
            }
            if (b >= 0x20 && b < 0x40) {
                if (param_length_ < static_cast<int>(sizeof(params_))) {
                    params_[param_length_++] = static_cast<char>(b);
                }
                continue;
            }
            // Anything else ends the sequence unperformed; the byte is then taken as is.
            state_ = kGround;
        }
        switch (b) {
        case ESC:
            state_ = kEscape;
            break;
        case 0x00: // padding
        case 0x07: // the bell has nothing to show
            break;
        case '\r':
            cursor_column_ = 1;
            wrap_pending_ = false;
            break;
        case '\n':
            line_feed();
            break;
        case 0x08:
            if (cursor_column_ > 1) {
                --cursor_column_;
            }
            wrap_pending_ = false;
            break;
        case '\t':
            cursor_column_ = std::min((cursor_column_ - 1) / 8 * 8 + 9, OD_SCREEN_COLUMNS);
            wrap_pending_ = false;
            break;
        case 0x0C:
            clear();
            break;
        default:
            put_char(b);
            break;
        }
    }
}

// Performs one CSI sequence that has just ended in final_byte.
void ScreenModel::run_csi(char final_byte) {
    const CsiParams p = parse_params(params_, param_length_);
    if (p.is_private) {
        return;
    }
    using Handler = void (*)(ScreenModel&, const CsiParams&);
    struct CsiEntry {
        char final_byte;
        Handler run;
    };
    // Erases cells [from, to] of one row (columns from 1) in the current attribute.
    static constexpr auto erase = [](ScreenModel& m, int row, int from, int to) {
        for (int c = from; c <= to; ++c) {
            m.cells_[row - 1][c - 1] = ScreenCell{' ', static_cast<unsigned char>(m.attribute_)};
        }
    };
    static constexpr CsiEntry kTable[] = {
        // CUP and HVP: row;column from 1, missing or 0 meaning 1.
        {'H', [](ScreenModel& m, const CsiParams& q) { m.set_cursor(q.get(0, 1), q.get(1, 1)); }},
        {'f', [](ScreenModel& m, const CsiParams& q) { m.set_cursor(q.get(0, 1), q.get(1, 1)); }},
        {'A',
         [](ScreenModel& m, const CsiParams& q) {
             m.set_cursor(m.cursor_row_ - q.get(0, 1), m.cursor_column_);
         }},
        {'B',
         [](ScreenModel& m, const CsiParams& q) {
             m.set_cursor(m.cursor_row_ + q.get(0, 1), m.cursor_column_);
         }},
        {'C',
         [](ScreenModel& m, const CsiParams& q) {
             m.set_cursor(m.cursor_row_, m.cursor_column_ + q.get(0, 1));
         }},
        {'D',
         [](ScreenModel& m, const CsiParams& q) {
             m.set_cursor(m.cursor_row_, m.cursor_column_ - q.get(0, 1));
         }},
        // ED: 0 cursor to end, 1 start to cursor, 2 everything (and home, as ANSI.SYS
        // does; BBS art relies on it).
        {'J',
         [](ScreenModel& m, const CsiParams& q) {
             const int mode = q.get(0, 0);
             const int row = m.cursor_row_;
             const int col = m.cursor_column_;
             if (mode == 0) {
                 erase(m, row, col, OD_SCREEN_COLUMNS);
                 for (int r = row + 1; r <= OD_SCREEN_ROWS; ++r) {
                     erase(m, r, 1, OD_SCREEN_COLUMNS);
                 }
             } else if (mode == 1) {
                 for (int r = 1; r < row; ++r) {
                     erase(m, r, 1, OD_SCREEN_COLUMNS);
                 }
                 erase(m, row, 1, col);
             } else if (mode == 2) {
                 m.clear();
             }
         }},
        // EL: 0 cursor to end of row, 1 start of row to cursor, 2 the whole row.
        {'K',
         [](ScreenModel& m, const CsiParams& q) {
             const int mode = q.get(0, 0);
             const int row = m.cursor_row_;
             if (mode == 0) {
                 erase(m, row, m.cursor_column_, OD_SCREEN_COLUMNS);
             } else if (mode == 1) {
                 erase(m, row, 1, m.cursor_column_);
             } else if (mode == 2) {
                 erase(m, row, 1, OD_SCREEN_COLUMNS);
             }
         }},
        {'m',
         [](ScreenModel& m, const CsiParams& q) {
             if (q.count == 0) {
                 m.attribute_ = 0x07;
                 return;
             }
             int a = m.attribute_;
             for (int i = 0; i < q.count; ++i) {
                 const int v = q.value[i];
                 if (v == 38 || v == 48) {
                     // Extended colours have no PC attribute; skip their arguments.
                     if (i + 1 < q.count && q.value[i + 1] == 5) {
                         i += 2;
                     } else if (i + 1 < q.count && q.value[i + 1] == 2) {
                         i += 4;
                     }
                 } else if (v == 0) {
                     a = 0x07;
                 } else if (v == 1) {
                     a |= 0x08;
                 } else if (v == 22) {
                     a &= ~0x08;
                 } else if (v == 5 || v == 6) {
                     a |= 0x80;
                 } else if (v == 25) {
                     a &= ~0x80;
                 } else if (v == 7) {
                     // Reverse video: the PC swaps the two colours.
                     a = (a & 0x88) | ((a & 0x07) << 4) | ((a & 0x70) >> 4);
                 } else if (v >= 30 && v <= 37) {
                     a = (a & ~0x07) | kAnsiToPc[v - 30];
                 } else if (v == 39) {
                     a = (a & ~0x07) | 0x07;
                 } else if (v >= 40 && v <= 47) {
                     a = (a & ~0x70) | (kAnsiToPc[v - 40] << 4);
                 } else if (v == 49) {
                     a &= ~0x70;
                 } else if (v >= 90 && v <= 97) {
                     a = (a & ~0x07) | kAnsiToPc[v - 90] | 0x08;
                 } else if (v >= 100 && v <= 107) {
                     a = (a & ~0x70) | (kAnsiToPc[v - 100] << 4) | 0x80;
                 }
             }
             m.attribute_ = a & 0xFF;
         }},
        {'s',
         [](ScreenModel& m, const CsiParams&) {
             m.saved_row_ = m.cursor_row_;
             m.saved_column_ = m.cursor_column_;
         }},
        {'u',
         [](ScreenModel& m, const CsiParams&) { m.set_cursor(m.saved_row_, m.saved_column_); }},
    };
    for (const CsiEntry& entry : kTable) {
        if (entry.final_byte == final_byte) {
            entry.run(*this, p);
            return;
        }
    }
}

// od_popup_menu: a framed list of items over the caller's screen, chosen with a
// hot key, or moved through with the arrows (or the numeric pad's 8 and 2) and
// taken with Enter; the menu takes itself away, leaving the screen as it was.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "door/door_internal.h"
#include "door/od.h"
#include "door/screen_paint.h"

namespace {

// The menu's colours.
constexpr unsigned char kBorderColour = 0x02;
constexpr unsigned char kTitleColour = 0x0A;
constexpr unsigned char kItemColour = 0x02;
constexpr unsigned char kHotKeyColour = 0x0A;
constexpr unsigned char kBarColour = 0x20;
constexpr unsigned char kBarHotKeyColour = 0x2F;

struct MenuItem {
    std::string text;      // as shown, the '^' taken out
    int hot_position = -1; // index of the hot key in text, -1 for none
};

std::vector<MenuItem> parse_items(const char* text) {
    std::vector<MenuItem> items(1);
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '|') {
            items.emplace_back();
        } else if (*p == '^' && p[1] != '\0' && p[1] != '|' && items.back().hot_position < 0) {
            items.back().hot_position = static_cast<int>(items.back().text.size());
        } else {
            items.back().text.push_back(*p);
        }
    }
    return items;
}

int hot_key(const MenuItem& item) {
    if (item.hot_position < 0) {
        return -1;
    }
    return std::toupper(static_cast<unsigned char>(item.text[item.hot_position]));
}

struct Menu {
    std::vector<MenuItem> items;
    int left = 1;  // the frame's left column
    int top = 1;   // the frame's top row
    int inner = 0; // columns inside the frame
    int selected = 0;
};

void paint_item(const Menu& menu, int index) {
    const MenuItem& item = menu.items[static_cast<size_t>(index)];
    const bool bar = index == menu.selected;
    std::vector<ScreenCell> cells(static_cast<size_t>(menu.inner));
    for (int i = 0; i < menu.inner; ++i) {
        const unsigned char ch =
            i < static_cast<int>(item.text.size()) ? static_cast<unsigned char>(item.text[i]) : ' ';
        const bool hot = i == item.hot_position;
        const unsigned char colour =
            bar ? (hot ? kBarHotKeyColour : kBarColour) : (hot ? kHotKeyColour : kItemColour);
        cells[static_cast<size_t>(i)] = ScreenCell{ch, colour};
    }
    door_paint_cells(menu.top + 1 + index, menu.left + 1, cells.data(), menu.inner);
    door_move_cursor(menu.top + 1 + menu.selected, menu.left + 1);
}

void select(Menu& menu, int index) {
    const int count = static_cast<int>(menu.items.size());
    const int previous = menu.selected;
    menu.selected = (index % count + count) % count;
    paint_item(menu, previous);
    paint_item(menu, menu.selected);
}

void move_up(Menu& menu) {
    select(menu, menu.selected - 1);
}

void move_down(Menu& menu) {
    select(menu, menu.selected + 1);
}

void move_first(Menu& menu) {
    select(menu, 0);
}

void move_last(Menu& menu) {
    select(menu, static_cast<int>(menu.items.size()) - 1);
}

// The keys that move the bar; '8' and '2' are the numeric pad without Num Lock.
struct MenuKey {
    int key;
    void (*act)(Menu& menu);
};
constexpr MenuKey kMenuKeys[] = {
    {OD_KEY_UP, move_up},      {'8', move_up},
    {OD_KEY_DOWN, move_down},  {'2', move_down},
    {OD_KEY_HOME, move_first}, {OD_KEY_END, move_last},
    {OD_KEY_PGUP, move_first}, {OD_KEY_PGDN, move_last},
};

// Takes the menu away on every way out of it.
struct WindowGuard {
    OdWindow* window;
    ~WindowGuard() { od_window_remove(window); }
};

// The item chosen by key, or 0 when the key chooses nothing.
int hot_key_choice(const Menu& menu, int key) {
    if (key >= 0x100) {
        return 0;
    }
    const int wanted = std::toupper(key);
    for (size_t i = 0; i < menu.items.size(); ++i) {
        if (hot_key(menu.items[i]) == wanted) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

} // namespace

int od_popup_menu(const char* title, const char* text, int left, int top, int level,
                  unsigned flags) {
    (void)level; // menus do not nest here
    if (text == nullptr || !door_ansi_caller()) {
        return 0;
    }
    Menu menu;
    menu.items = parse_items(text);
    const std::string name = title != nullptr ? title : "";
    menu.inner = name.empty() ? 0 : static_cast<int>(name.size()) + 2;
    for (const MenuItem& item : menu.items) {
        menu.inner = std::max(menu.inner, static_cast<int>(item.text.size()));
    }
    const int width = menu.inner + 2;
    const int height = static_cast<int>(menu.items.size()) + 2;
    if (width > OD_SCREEN_COLUMNS || height > OD_SCREEN_ROWS) {
        return 0;
    }
    // Pushed back onto the screen rather than cut.
    menu.left = std::min(std::max(left, 1), OD_SCREEN_COLUMNS - width + 1);
    menu.top = std::min(std::max(top, 1), OD_SCREEN_ROWS - height + 1);
    OdWindow* window =
        od_window_create(menu.left, menu.top, menu.left + width - 1, menu.top + height - 1,
                         name.c_str(), kBorderColour, kTitleColour, kItemColour, 0);
    if (window == nullptr) {
        return 0;
    }
    const WindowGuard guard{window};
    for (int i = 0; i < static_cast<int>(menu.items.size()); ++i) {
        paint_item(menu, i);
    }

    int choice = -1;
    while (choice < 0) {
        const int key = od_get_input(true);
        if (key == 0) {
            choice = 0; // the exit path runs and nobody is left to choose
        } else if (const int hot = hot_key_choice(menu, key)) {
            choice = hot;
        } else if (key == '\r') {
            choice = menu.selected + 1;
        } else if (key == 0x1B) {
            if (flags & MENU_ALLOW_CANCEL) {
                choice = 0;
            }
        } else {
            for (const MenuKey& entry : kMenuKeys) {
                if (entry.key == key) {
                    entry.act(menu);
                    break;
                }
            }
        }
    }
    return choice;
}

// Fuzzes the screen model's ANSI interpreter and the UTF-8 wire translation:
// arbitrary bytes keep the cursor on the screen, and a clean sequence afterwards
// is understood.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "door/door_internal.h"
#include "door/memory_link.h"
#include "door/od.h"
#include "door/screen_model.h"

namespace {

void check_cursor(const ScreenModel& m) {
    if (m.cursor_row() < 1 || m.cursor_row() > OD_SCREEN_ROWS || m.cursor_column() < 1 ||
        m.cursor_column() > OD_SCREEN_COLUMNS || m.attribute() < 0 || m.attribute() > 0xFF) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScreenModel model;
    // Split the input in two feeds so sequences cut between calls are covered.
    const size_t half = size / 2;
    model.feed(reinterpret_cast<const char*>(data), half);
    check_cursor(model);
    model.feed(reinterpret_cast<const char*>(data) + half, size - half);
    check_cursor(model);
    static const char kClean[] = "\x1b[0m\x1b[2J\x1b[HOK";
    model.feed(kClean, sizeof kClean - 1);
    if (model.cell(1, 1).ch != 'O' || model.cell(1, 2).ch != 'K' || model.cell(1, 3).ch != ' ' ||
        model.cell(1, 1).attribute != 0x07) {
        std::abort();
    }

    // The same bytes through the toolkit's funnel with the UTF-8 translation.
    door_reset_control();
    door_reset_output();
    od_use_memory_link();
    od_control.char_set = OdCharSet::utf8;
    door_write(reinterpret_cast<const char*>(data), size);
    memory_link_take_output();
    check_cursor(od_screen_model());
    door_install_link(nullptr);
    return 0;
}

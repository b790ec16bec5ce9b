// Fuzzes the explicit colours on the wire: whatever the program or its art sends,
// in whatever pieces, the screen model reads what goes out exactly as it reads
// what was sent, so the model stays the caller's screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/screen_model.h"
#include "door/wire_colours.h"

namespace {

std::string cells(const ScreenModel& model) {
    std::string bytes(OD_SCREEN_BYTES, '\0');
    model.save(reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const size_t piece = data[0] == 0 ? 1 : data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    WireColours colours;
    std::string sent;
    ScreenModel as_written;
    ScreenModel as_sent;
    for (size_t at = 0; at < length; at += piece) {
        const size_t n = length - at < piece ? length - at : piece;
        as_written.feed(text + at, n);
        const size_t before = sent.size();
        colours.feed(text + at, n, sent);
        as_sent.feed(sent.data() + before, sent.size() - before);
    }
    if (cells(as_written) != cells(as_sent) || as_written.attribute() != as_sent.attribute() ||
        as_written.cursor_row() != as_sent.cursor_row() ||
        as_written.cursor_column() != as_sent.cursor_column()) {
        std::abort();
    }
    return 0;
}

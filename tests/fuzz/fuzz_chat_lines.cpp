// Arbitrary bytes as this node's CHAT file: whatever other nodes (or a broken disk)
// left there, showing it must neither crash nor read past a slot, must pause after
// every twentieth line shown (or at the end of the line that goes on from it) and
// no more often, and must always remove the file.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/arena/arena.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/received_text.h"
#include "igm_sdk/store/record_codec.h"
#include "platform/share_open.h"

using namespace kelvora;

namespace {

constexpr int kLinesBeforePause = 20;
std::string directory;

void remove_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

void set_up_once() {
    if (!directory.empty()) {
        return;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kelvora-fuzz-chat-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    directory = pattern + "/";
    std::atexit(remove_directory);
    od_reset_for_tests();
    od_use_memory_link();
    std::snprintf(doorpath, sizeof doorpath, "%s", directory.c_str());
    std::snprintf(node, sizeof node, "1");
    nodes = 1;
}

// The slot at data as it is shown: its text, up to its terminator, once the
// control bytes that may not reach the screen are gone.
std::string shown_text(const uint8_t* data) {
    char text[kTextSlotSize];
    std::memcpy(text, data, sizeof text);
    text[sizeof text - 1] = '\0';
    drop_control_bytes(text, true);
    return text;
}

// The pauses the shown lines call for: after every twentieth line shown, on the
// slot that follows it, whatever that slot holds; unless that slot's line goes on
// in the next slot of the same call (three slots to a call), then on the first
// slot after it that ends its line or ends the call.
int pauses_due(const uint8_t* data, size_t size) {
    int shown = 0;
    int pauses = 0;
    size_t index = 0;
    for (size_t at = 0; at + kTextSlotSize <= size; at += kTextSlotSize, ++index) {
        const std::string text = shown_text(data + at);
        const bool goes_on =
            !text.empty() && text.back() != '\n' && text.back() != '\r' && index % 3 != 2;
        if (shown >= kLinesBeforePause && !goes_on) {
            ++pauses;
            shown = 0;
        } else if (!text.empty()) {
            ++shown;
        }
    }
    return pauses;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_up_once();
    // The last byte picks a graphics terminal (odd) or a plain one.
    od_control.user_ansi = size > 0 && (data[size - 1] & 1) != 0;
    const std::string chat = directory + "CHAT.1";
    FILE* file = std::fopen(chat.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);

    const int due = pauses_due(data, size);
    constexpr int kSpareKeys = 3;
    memory_link_type(std::string(static_cast<size_t>(due + kSpareKeys), 'k'));
    show_chat_lines();
    int left = 0;
    while (od_get_key(false) != 0) {
        ++left;
    }
    memory_link_take_output();

    if (left != kSpareKeys) {
        __builtin_trap(); // a pause too many or too few
    }
    if (file_exists(chat.c_str()) || file_exists((directory + "CHATTEMP.1").c_str())) {
        __builtin_trap();
    }
    return 0;
}

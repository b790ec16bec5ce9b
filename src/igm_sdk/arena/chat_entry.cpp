// GetChatLines: up to three typed lines composed into the text slots of a page, a
// whisper or a telegram, in edit fields inside a window for graphics callers and
// as plain numbered prompts otherwise.
#include "igm_sdk/arena/chat_entry.h"

#include <cstdio>
#include <cstring>

#include "door/od.h"
#include "igm_sdk/actions/fitted_text.h"
#include "igm_sdk/common/types.h"

namespace kelvora {

namespace {

constexpr int kLineCount = 3;

// One '?' per position: any character may be typed.
constexpr char kFieldFormat[] = "?????????????????????????????????????????????????????";
static_assert(sizeof kFieldFormat - 1 == kChatFieldLength);

// The entry window and its fields, one row each under the title.
constexpr int kWindowLeft = 11;
constexpr int kWindowRight = 69;
constexpr int kWindowTop = 19;
constexpr int kWindowBottom = 23;
constexpr int kFieldColumn = 12;
constexpr int kFirstFieldRow = 20;
constexpr int kWindowColour = 0x02;
constexpr int kTitleColour = 0x0A;
constexpr int kFieldColour = 0x03;
constexpr int kFieldHighlight = 0x21;
constexpr unsigned char kFieldBlank = 0xB1;
// Start from the field's text, Esc gives up, a full field is taken as it stands.
constexpr unsigned kFieldFlags =
    EDIT_FLAG_EDIT_STRING | EDIT_FLAG_ALLOW_CANCEL | EDIT_FLAG_AUTO_ENTER;

constexpr const char* kPlainPrompts[kLineCount] = {" 1 - ", " 2 - ", " 3 - "};

// The first line names the sender; the later ones start their text under the
// first line's text, past the name and " : ". A colour code the caller leaves
// open is closed: it would swallow the colour name the line ends with.
void compose(char* slot, int index, const char* sender_name, const char* text) {
    char line[kComposedTextSize];
    if (index == 0) {
        compose_text(line, "`Bright Green`%s`Dark Green` : %s\n\r", Name{sender_name}, text);
    } else {
        const int indent = static_cast<int>(std::strlen(sender_name)) + 3;
        compose_text(line, "%*s%s`Dark Green`\n\r", indent, "", text);
    }
    // The slot takes what fits of the line.
    const size_t length = strnlen(line, kTextSlotSize - 1);
    std::memcpy(slot, line, length);
    slot[length] = '\0';
}

} // namespace

void GetChatLines(char* line_1, char* line_2, char* line_3, char first_char,
                  const char* sender_name, const char* window_title) {
    char* const lines[kLineCount] = {line_1, line_2, line_3};
    for (char* line : lines) {
        line[0] = '\0';
    }

    char field[kChatFieldLength + 1];
    if (od_control.user_ansi || od_control.user_avatar || od_control.user_rip) {
        OdWindow* window =
            od_window_create(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom, window_title,
                             kWindowColour, kTitleColour, kWindowColour, 0);
        for (int i = 0; i < kLineCount; ++i) {
            field[0] = i == 0 ? first_char : '\0';
            field[1] = '\0';
            const int result =
                od_edit_str(field, kFieldFormat, kFirstFieldRow + i, kFieldColumn, kFieldColour,
                            kFieldHighlight, static_cast<char>(kFieldBlank), kFieldFlags);
            if (result != EDIT_RETURN_ACCEPT || field[0] == '\0') {
                break;
            }
            compose(lines[i], i, sender_name, field);
        }
        od_window_remove(window);
        return;
    }

    od_printf("`Bright Green`You may enter three lines of chat at a time.\n\rSimply press enter "
              "if you don't want to enter a line.\n\r");
    for (int i = 0; i < kLineCount; ++i) {
        od_printf("%s", kPlainPrompts[i]);
        od_input_str(field, kChatFieldLength, 32, 127);
        if (field[0] == '\0') {
            break;
        }
        compose(lines[i], i, sender_name, field);
    }
}

ChatLines enter_lines_for_node(const char* title_format, int target_node, const char* sender_name) {
    char title[80];
    std::snprintf(title, sizeof title, title_format, target_node);
    ChatLines lines;
    GetChatLines(lines.text[0], lines.text[1], lines.text[2], 0, sender_name, title);
    return lines;
}

} // namespace kelvora

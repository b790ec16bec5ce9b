// INFO.<node>, the host's account of the caller's session: read at session start
// into lord and the toolkit, written back when the session ends so the host game
// continues with the time left, the fairy and the graphics mode. Also the serial
// port override NODE<node>.DAT and this node's presence file.
#include "igm_sdk/session/node_info.h"

#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/presence.h"
#include "igm_sdk/session/whole_file.h"
#include "igm_sdk/store/error_report.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/shared_file.h"
#include "igm_sdk/store/warrior.h"
#include "platform/formatted.h"
#include "platform/regular_file.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

// A text file read no further than the size it had when it was opened (a
// stream of unknown size, as in memory, ends by itself).
struct TextReader {
    FILE* file;
    long left;
};

TextReader text_reader(FILE* file) {
    const long size = stream_size(file);
    return {file, size < 0 ? LONG_MAX : size};
}

// One line without its line end, cut to capacity - 1 characters; the rest of an
// over-long line is consumed. False at the end of the file.
bool read_line(TextReader& reader, char* out, size_t capacity) {
    size_t length = 0;
    int ch = 0;
    bool any = false;
    while (reader.left > 0 && (ch = std::fgetc(reader.file)) != EOF) {
        --reader.left;
        any = true;
        if (ch == '\n') {
            break;
        }
        if (length + 1 < capacity) {
            out[length++] = static_cast<char>(ch);
        }
    }
    // DOS hosts end lines with CR LF.
    if (length > 0 && out[length - 1] == '\r') {
        --length;
    }
    out[length] = '\0';
    return any;
}

long number_of(const char* text) {
    return std::strtol(text, nullptr, 10);
}

int16_t clamp_account(long value) {
    // An account outside the record range becomes -1, which names no record.
    return value < INT16_MIN || value > INT16_MAX ? -1 : static_cast<int16_t>(value);
}

// Copies text into a field of capacity bytes, cutting what does not fit.
void copy_text(char* out, size_t capacity, const char* text) {
    const size_t length = std::min(std::strlen(text), capacity - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// The toolkit's serial port number: the digit minus one, '0' and '1' both first.
int port_of_digit(char digit) {
    if (digit < '0' || digit > '9') {
        return 0;
    }
    return digit == '0' ? 0 : digit - '1';
}

// The interrupt line of a PORT line: a decimal or hexadecimal digit.
int irq_of_character(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    const int upper = std::toupper(static_cast<unsigned char>(ch));
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : 0;
}

// The log's copy of a console text: bells and line ends left out.
std::string log_text_of(const std::string& shown) {
    std::string line;
    for (const char c : shown) {
        if (c == '\n' || c == '\r') {
            if (!line.empty() && line.back() != ' ') {
                line.push_back(' ');
            }
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            line.push_back(c);
        }
    }
    while (!line.empty() && (line.back() == ' ' || line.front() == ' ')) {
        line.erase(line.back() == ' ' ? line.size() - 1 : 0, 1);
    }
    return line;
}

// The session ends before the toolkit runs: the text on the console (the
// caller's line, not yet taken over), and in the log why no session was played.
[[noreturn]] void end_before_toolkit(const std::string& shown) {
    std::fputs(shown.c_str(), stdout);
    std::fflush(stdout);
    od_log_write(("Session not started: " + log_text_of(shown)).c_str());
    std::exit(1);
}

[[noreturn]] void fail_before_toolkit(const char* format, const std::string& path) {
    std::string shown = formatted(format, path.c_str());
    const std::string why = refusal_sentence(path, refusal_of(path));
    if (!why.empty()) {
        shown += why + ".\n\r";
    }
    end_before_toolkit(shown);
}

// Appends one printf-formatted line to text.
void add_line(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void add_line(std::string& text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    text += vformatted(format, args);
    va_end(args);
    text.push_back('\n');
}

// INFO.<node> as it goes back to the host.
std::string node_info_text() {
    std::string text;
    const char* graphics = od_control.user_rip ? "5" : od_control.user_ansi ? "3" : "1";
    add_line(text, "%d", lord.account);
    add_line(text, "%s", graphics);
    add_line(text, "%s", od_control.user_rip ? "RIP YES" : "RIP NO");
    add_line(text, "%s", lord.fairy ? "FAIRY YES" : "FAIRY NO");
    add_line(text, "%d", od_control.user_timelimit);
    add_line(text, "%s", od_control.user_handle);
    add_line(text, "%s", lord.first_name);
    add_line(text, "%s", lord.last_name);
    add_line(text, "%c", lord.port_digit != '\0' ? lord.port_digit : '0');
    add_line(text, "%ld", static_cast<long>(lord.port_rate));
    add_line(text, "%ld", static_cast<long>(lord.locked_rate));
    add_line(text, "%s",
             od_control.serial_method == OdSerialMethod::fossil ? "FOSSIL" : "INTERNAL");
    add_line(text, "%s", lord.status_line);
    add_line(text, "%s", lord.clean_mode ? "CLEAN MODE ON" : "CLEAN MODE OFF");
    return text;
}

// The first word of NODE<node>.DAT's fourth line qualifies when its first four
// characters are all among P, O, R and T.
bool is_port_word(const char* word) {
    if (std::strlen(word) < 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (std::strchr("PORT", std::toupper(static_cast<unsigned char>(word[i]))) == nullptr) {
            return false;
        }
    }
    return true;
}

void read_serial_override() {
    const std::string path = host_file((std::string("NODE") + node + ".DAT").c_str());
    FILE* file = gopen(path.c_str(), kOpenText, kSharedRead);
    if (file == nullptr) {
        fail_before_toolkit("ERROR OPENING %s\n\r\a", path);
    }
    char line[256];
    bool have_line = true;
    TextReader reader = text_reader(file);
    for (int i = 0; i < 4 && have_line; ++i) {
        have_line = read_line(reader, line, sizeof line);
    }
    if (have_line) {
        char word[64] = {};
        unsigned address = 0;
        char irq = 0;
        if (std::sscanf(line, "%63s", word) == 1 && is_port_word(word)) {
            const char* rest = line + (std::strstr(line, word) - line) + std::strlen(word);
            if (std::sscanf(rest, "%x %c", &address, &irq) >= 1) {
                od_control.port_address = address;
                od_control.port_irq = irq_of_character(irq);
            }
        }
    }
    std::fclose(file);
}

} // namespace

void read_node_info_lines(FILE* file, NodeInfoLines* lines) {
    std::memset(lines, 0, sizeof *lines);
    char text[256];
    TextReader reader = text_reader(file);
    for (int number = 1; number <= 14; ++number) {
        if (!read_line(reader, text, sizeof text)) {
            return;
        }
        lines->has_line[number] = true;
        switch (number) {
        case 1:
            lines->account = number_of(text);
            break;
        case 2:
            lines->graphics = number_of(text);
            break;
        case 3:
            copy_text(lines->rip, sizeof lines->rip, text);
            break;
        case 4:
            copy_text(lines->fairy, sizeof lines->fairy, text);
            break;
        case 5:
            lines->minutes = number_of(text);
            break;
        case 6:
            copy_text(lines->alias, sizeof lines->alias, text);
            break;
        case 7:
            copy_text(lines->first_name, sizeof lines->first_name, text);
            break;
        case 8:
            copy_text(lines->last_name, sizeof lines->last_name, text);
            break;
        case 9:
            lines->port_digit = text[0];
            break;
        case 10:
            lines->port_rate = number_of(text);
            break;
        case 11:
            lines->locked_rate = number_of(text);
            break;
        case 12:
            copy_text(lines->com_method, sizeof lines->com_method, text);
            break;
        case 13:
            copy_text(lines->status_line, sizeof lines->status_line, text);
            break;
        case 14:
            copy_text(lines->clean_mode, sizeof lines->clean_mode, text);
            break;
        default:
            break;
        }
    }
}

void apply_node_info_to_lord(const NodeInfoLines& lines) {
    if (lines.has_line[1]) {
        lord.account = clamp_account(lines.account);
    }
    if (lines.has_line[4]) {
        lord.fairy = strcasecmp(lines.fairy, "FAIRY YES") == 0 ? 1 : 0;
    }
    if (lines.has_line[5]) {
        od_control.user_timelimit = static_cast<int>(lines.minutes);
    }
    if (lines.has_line[6]) {
        copy_text(od_control.user_handle, sizeof od_control.user_handle, lines.alias);
    }
    if (lines.has_line[7]) {
        copy_text(lord.first_name, sizeof lord.first_name, lines.first_name);
    }
    if (lines.has_line[8]) {
        copy_text(lord.last_name, sizeof lord.last_name, lines.last_name);
    }
    if (lines.has_line[9]) {
        lord.port_digit = lines.port_digit;
    }
    if (lines.has_line[10]) {
        lord.port_rate = static_cast<int32_t>(lines.port_rate);
    }
    if (lines.has_line[11]) {
        lord.locked_rate = static_cast<int32_t>(lines.locked_rate);
    }
    if (lines.has_line[13]) {
        copy_text(lord.status_line, sizeof lord.status_line, lines.status_line);
    }
    if (lines.has_line[14] && strcasecmp(lines.clean_mode, "CLEAN MODE ON") == 0) {
        lord.clean_mode = 1;
    }
}

bool write_presence_file() {
    PresenceRecord presence = {};
    copy_text(presence.plain_name, sizeof presence.plain_name, player.plain_name);
    copy_text(presence.module_name, sizeof presence.module_name, od_control.program_name);
    presence.account = lord.account;
    uint8_t bytes[kPresenceRecordSize];
    encode_presence_record(presence, bytes);
    return publish_presence(bytes);
}

void lordinfo() {
    lord.fairy = 0;
    lord.clean_mode = 0;
    lord.account = 0;
    od_control.dropfile_type = OD_DROPFILE_PROGRAM;
    od_control.node = std::atoi(node);

    const std::string path = host_node_file("INFO", node);
    if (!file_exists(path.c_str())) {
        fail_before_toolkit("ERROR:\a\a %s Does not exist!\n\r", path);
    }
    FILE* file = gopen(path.c_str(), kOpenText, kSharedRead);
    if (file == nullptr) {
        fail_before_toolkit("\a\aERROR OPENING %s\n\r", path);
    }
    NodeInfoLines lines;
    read_node_info_lines(file, &lines);
    std::fclose(file);

    apply_node_info_to_lord(lines);
    if (lines.has_line[2] && lines.graphics >= 3) {
        od_control.user_ansi = true;
    }
    if (lines.has_line[3] && strcasecmp(lines.rip, "RIP YES") == 0) {
        od_control.user_ansi = true;
        od_control.user_rip = true;
    }
    if (lines.has_line[12]) {
        // There is no serial port here; the method is kept so it goes back as it came.
        od_control.serial_method = strcasecmp(lines.com_method, "INTERNAL") == 0
                                       ? OdSerialMethod::internal
                                       : OdSerialMethod::fossil;
    }
    if (lord.last_name[0] != '\0') {
        const std::string full_name = std::string(lord.first_name) + " " + lord.last_name;
        copy_text(od_control.user_name, sizeof od_control.user_name, full_name.c_str());
    } else {
        copy_text(od_control.user_name, sizeof od_control.user_name, lord.first_name);
    }
    od_control.port = port_of_digit(lord.port_digit);
    if (lord.port_rate == 0 && majorbbs == 0) {
        od_control.baud = 0;
    } else if (lord.port_rate != 0 && lord.locked_rate == 0) {
        od_control.baud = lord.port_rate;
    } else {
        od_control.baud = lord.locked_rate;
    }
    if (lord.port_digit == '0') {
        od_control.baud = 0;
    }

    read_serial_override();

    // A record that cannot be read (the host's file missing, held past the
    // retries, or no file at all) would be played as an empty warrior and
    // written over the caller's own at the end: the start ends here instead.
    const WarriorRead read = read_warrior(&player, lord.account, kSourceCallers);
    if (read == WarriorRead::no_file) {
        fail_before_toolkit("ERROR OPENING %s\n\r", host_file("PLAYER.DAT"));
    }
    if (read == WarriorRead::no_record) {
        // The host named a warrior it does not have (LORD's directory is not the
        // one the host meant): nothing sensible can be played, and nothing may be
        // written back for it.
        char shown[64];
        std::snprintf(shown, sizeof shown, "ERROR: account %d of ", lord.account);
        end_before_toolkit(shown + path + " is not in " + host_file("PLAYER.DAT") + "\n\r");
    }
    // So with the pack: one held past the retries is still the caller's own.
    if (player.pack_unread) {
        const std::string packs = data_file("PLAYERS.INV");
        if (!file_exists(packs.c_str())) {
            // No pack was ever stored: none is at stake, the data directory
            // would not take the new file, and that is what the sysop must mend.
            const int error = faccessat(AT_FDCWD, doorpath, W_OK, AT_EACCESS) == 0 ? 0 : errno;
            end_before_toolkit("ERROR OPENING " + packs + "\n\r" + data_directory_advice(error) +
                               "\n\r");
        }
        end_before_toolkit("ERROR OPENING " + packs +
                           "\n\rYour pack could not be read, so the visit ends here; it is "
                           "kept as it is.\n\r");
    }

    errno = 0;
    if (!write_presence_file()) {
        const int error = errno;
        end_before_toolkit("ERROR OPENING " + node_file("ZUL_IGMS", node) + "\n\r" +
                           presence_failure_advice(error) + "\n\r");
    }
    read_lord = 1;
}

void WriteLordInfo() {
    const std::string path = host_node_file("INFO", node);
    const WholeWrite result = write_host_file_whole(path, node_info_text());
    if (result == WholeWrite::written) {
        return;
    }
    const std::string cause = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    if (result == WholeWrite::not_opened) {
        od_printf("ERROR OPENING %s\n\r", path.c_str());
        od_log_write("Error opening the INFO.[NODE] file for update");
        od_log_write(("ERROR Opening: " + path + ": " + cause).c_str());
    } else {
        od_printf("`bright red`ERROR WRITING %s: %s; it is left as it was\n\r", path.c_str(),
                  cause.c_str());
        od_log_write(("Error writing the INFO.[NODE] file for update: " + path + ": " + cause +
                      "; it is left as it was")
                         .c_str());
    }
    od_exit(1, false);
}

std::string presence_failure_advice(int error) {
    // Another user's file at the presence's name (a neighbour's, or one a root
    // session left) is not the directory's fault: the sticky data directory keeps
    // this user from removing it.
    const std::string presence = node_file("ZUL_IGMS", node);
    struct stat info {};
    if (lstat(presence.c_str(), &info) == 0 && info.st_uid != geteuid()) {
        return presence + " belongs to user " + std::to_string(info.st_uid) +
               ", which this user may not remove: the node cannot be played until it is "
               "removed; see docs/permissions.md";
    }
    return data_directory_advice(error);
}

std::string data_directory_advice(int error) {
    std::string user;
    if (const passwd* entry = getpwuid(geteuid())) {
        user = std::string(" (") + entry->pw_name + ")";
    }
    return std::string(error != 0 ? std::strerror(error) : "Cannot be written") +
           ": the data directory " + doorpath + " must be writable by the user the door runs as" +
           user + "; see docs/permissions.md";
}

} // namespace kelvora

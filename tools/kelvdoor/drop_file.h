// The board's drop file as kelvdoor reads it: DOOR32.SYS, or the older DOOR.SYS
// where a board writes only that. Only the lines that say who the caller is and
// how the caller is connected are read; a short file leaves the rest unknown.
#pragma once

#include <optional>
#include <string>

namespace kelvora::kelvdoor {

enum class DropKind { door32, door_sys };

// How the caller reaches the door.
enum class CallerLink {
    local,  // the sysop at the console
    remote, // a remote caller on standard input and output
    socket, // a telnet socket handed over by descriptor (DOOR32.SYS comm type 2)
};

enum class Graphics { ascii, ansi, rip };

struct DropFile {
    DropKind kind = DropKind::door32;
    CallerLink link = CallerLink::local;
    int socket = -1; // the descriptor, for CallerLink::socket
    long baud = 0;
    std::optional<long> locked_baud;
    char port_digit = '0'; // the COM port, '0' for a local session
    std::string real_name;
    std::string alias;
    std::optional<int> minutes;
    std::optional<Graphics> graphics;
    // The node line as the file gives it, when it has one, and its number when
    // that is a node from 1 to 9999; a line that is not one leaves node unset.
    std::optional<std::string> node_line;
    std::optional<int> node;
};

// The line of kind that gives the node (11 of DOOR32.SYS, 4 of DOOR.SYS).
int node_line_number(DropKind kind);

// The node text is a node from 1 to 9999 in decimal (leading zeros allowed):
// its number, else nullopt.
std::optional<int> node_number_of(const std::string& text);

// The drop file path names: path itself when it is a file, or the file its
// directory holds under the same name in another letter case (boards write
// door32.sys or DOOR32.SYS whatever the sysop typed); in a directory,
// DOOR32.SYS, else DOOR.SYS, whatever the letter case of their names. nullopt
// with error set when there is none.
std::optional<std::string> find_drop_file(const std::string& path, std::string* error);

// Reads the drop file at path, its kind taken from its name (DOOR32.SYS or
// DOOR.SYS in any case; another name is DOOR.SYS when its first line names a COM
// port, else DOOR32.SYS). False with error set when it cannot be read or names no
// caller.
bool read_drop_file(const std::string& path, DropFile* drop, std::string* error);

// Parses the text of a drop file of kind. False with error set when it names no
// caller, or a socket link without its descriptor.
bool parse_drop_file(const std::string& text, DropKind kind, DropFile* drop, std::string* error);

} // namespace kelvora::kelvdoor

// The host's node information file INFO.<node> (fourteen lines the host game
// writes before starting the module and reads back afterwards) and the serial
// port override NODE<node>.DAT.
#pragma once

#include <cstdio>
#include <string>

namespace kelvora {

// The fourteen lines as read. A line that could not be read keeps has_line false.
struct NodeInfoLines {
    bool has_line[15];
    long account;
    long graphics;
    char rip[256];
    char fairy[256];
    long minutes;
    char alias[36];
    char first_name[25];
    char last_name[25];
    char port_digit;
    long port_rate;
    long locked_rate;
    char com_method[256];
    char status_line[256];
    char clean_mode[256];
};

// Reads the lines from an open INFO.<node>; over-long lines are cut to their
// fields. Never fails: missing lines are left unset.
void read_node_info_lines(FILE* file, NodeInfoLines* lines);

// Applies what both readings of the file share: the account, the fairy, the
// minutes left and the alias in the toolkit, the names, the port digit and rates,
// the status line, and clean mode (which can be turned on but never off).
void apply_node_info_to_lord(const NodeInfoLines& lines);

// Session start: reads INFO.<node> and NODE<node>.DAT into lord and the
// toolkit, loads the caller's record and publishes the presence file. Errors end
// the process with errorlevel 1 (before the toolkit runs, the message on the
// console and a "Session not started: ..." line in the log), a caller's record or
// pack that cannot be read among them: nothing of the caller's is written then.
void lordinfo();
// Writes INFO.<node> back at the end of the session: whole into a new file beside
// it, renamed over it with the old one's mode and owner (another user's file,
// which could not be given back, or one in a directory that takes no new file,
// is rewritten in place instead). A link or non-file at the path is refused.
// When it cannot be written, the old file stays, the screen and the log say why,
// and the process ends with errorlevel 1.
void WriteLordInfo();
// What a presence file that could not be made tells the sysop: the system's
// reason (error, an errno value; 0 when unknown) and what the data directory
// needs, or whose file lies at the presence's name when it is another user's.
std::string presence_failure_advice(int error);
// The system's reason (error, an errno value; 0 when unknown) a file could not be
// made in the data directory, and what the directory needs.
std::string data_directory_advice(int error);
// Writes this node's presence file ZUL_IGMS.<node> anew, held by this session
// until the next one or the end (a presence held before is let go once the new
// one is in place). False when it cannot be created.
bool write_presence_file();

} // namespace kelvora

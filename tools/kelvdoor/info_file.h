// INFO.<node> as LORD writes it before it starts a module, made from the drop
// file and the warrior found for the caller: the fourteen lines the module reads
// at the start of a visit and writes back at its end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "drop_file.h"

namespace kelvora::kelvdoor {

// The fourteen lines, without line ends: 1 account, 2 graphics (1 plain, 3 ANSI,
// 5 RIP), 3 RIP YES/NO, 4 FAIRY YES/NO, 5 minutes left, 6 alias, 7 first and
// 8 last name (the real name cut at its first blank), 9 port digit, 10 baud,
// 11 locked baud, 12 FOSSIL/INTERNAL, 13 status line, 14 CLEAN MODE ON/OFF.
// Where the drop file says nothing (the fairy, the status line, clean mode, and
// whatever a short drop file leaves out) a line is kept from existing, the
// node's earlier INFO.<node>, when that was written for the same account; else
// it takes its default (ANSI, 60 minutes, no fairy, FOSSIL, an empty status
// line, clean mode off). A remote caller whose board gives no baud rate is
// written as 38400: a rate of 0 means a local session to the module.
std::vector<std::string> info_lines(const DropFile& drop, int account,
                                    const std::optional<std::vector<std::string>>& existing);

// INFO.<node> in lord_dir, the name matched whatever its letter case on disk.
std::string info_path(const std::string& lord_dir, const std::string& node);

// The node's current INFO.<node> as lines without their line ends; nullopt when
// there is none or it cannot be read.
std::optional<std::vector<std::string>> read_info_file(const std::string& path);

// Replaces path with the lines, each ended by a line feed, in one rename. False
// when it cannot.
bool write_info_file(const std::string& path, const std::vector<std::string>& lines);

} // namespace kelvora::kelvdoor

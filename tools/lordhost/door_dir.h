// A door directory as a sysop sets one up: links to the built program and its
// data files, and a KELVORA.CFG in the form the configuration editor writes.
#pragma once

#include <string>

namespace kelvora::lordhost {

struct DoorSettings {
    std::string door_dir;  // ending in '/'
    std::string build_dir; // ending in '/'; holds the built program and its data
    std::string lord_dir;  // ending in '/'; the BBSDir line
    int nodes = 1;
    int npcs = 10;            // the Total_NPCs line
    bool utf8 = false;        // adds "CharSet UTF8"
    bool keep_config = false; // an existing KELVORA.CFG is left as it is
};

// Makes the door directory. Links replace older links of the same name. False
// with a message on stderr when the program is missing or a file fails.
bool make_door_dir(const DoorSettings& settings);

} // namespace kelvora::lordhost

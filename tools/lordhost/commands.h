// The simulator's subcommands. Each takes the words after its name and returns
// the process exit status (0 done, 1 failed, 2 wrong usage; run and demo return
// the module's own exit status).
#pragma once

#include <string>
#include <vector>

namespace kelvora::lordhost {

int command_make(const std::vector<std::string>& words); // <lord-dir> [--players N] [--nodes N]
int command_door(const std::vector<std::string>& words); // <door-dir> <build-dir> [options]
int command_run(const std::vector<std::string>& words);  // <lord-dir> <door-dir> <node>
int command_show(const std::vector<std::string>& words); // <lord-dir> <account> [<door-dir>]
int command_demo(const std::vector<std::string>& words); // [<dir>] [options]
int command_serve(const std::vector<std::string>& words);

} // namespace kelvora::lordhost

// Turns a started process into a running caller session.
#pragma once

namespace kelvora {

// Defaults, the host's node information and the caller's record, the toolkit's
// start with the configuration file, the information screen (show_info 1), the
// arrival announcement and the daily reset.
void InitLord(int show_info);

} // namespace kelvora

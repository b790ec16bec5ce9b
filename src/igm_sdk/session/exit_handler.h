// The cleanup the toolkit runs on every way out of a caller session.
#pragma once

namespace kelvora {

// Takes spell bonuses off, frees the roster, announces the departure, removes
// the node's files and writes the caller's record and INFO.<node> back.
void BeforeExitFunction();

} // namespace kelvora

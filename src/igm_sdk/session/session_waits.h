// The work a session hands the menu waits when it starts.
#pragma once

namespace kelvora {

// From now on every menu wait takes this node's queue (the caller outside the
// arena) and makes the death check, as a caller idling at a menu needs.
void hand_waits_their_work();

} // namespace kelvora

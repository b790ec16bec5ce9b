// The session joins the menu waits of the screen layer to the queue of the node
// files and the death check, which lie above the screen.
#include "igm_sdk/session/session_waits.h"

#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/npcs/death.h"
#include "igm_sdk/screen/wait_work.h"

namespace kelvora {

void hand_waits_their_work() {
    WaitWork work;
    work.take_queue = [] { ProcessIGMAction(0); };
    work.check_alive = Alive;
    set_wait_work(work);
}

} // namespace kelvora

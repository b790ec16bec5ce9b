// The social kinds of ChatAction: the words warriors act out before each other in
// the arena, looked up after the system kinds on the same frame.
#pragma once

#include "igm_sdk/actions/action_frame.h"

namespace kelvora {

// Composes the social kind named by action (whole word, without regard to case)
// into frame and the text globals. false when action names no social kind; then
// nothing is composed.
bool compose_social_kind(const char* action, ActionFrame& frame);

} // namespace kelvora

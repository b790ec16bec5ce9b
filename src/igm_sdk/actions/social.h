// The social kinds of ChatAction: the words warriors act out before each other in
// the arena, looked up after the system kinds on the same frame.
#pragma once

#include <span>

#include "igm_sdk/actions/action_frame.h"

namespace kelvora {

enum class SocialForm {
    targeted,         // arena line [actor, target name] to every arena node
    plain,            // arena line [actor] to every arena node
    nameless,         // arena line without arguments to every arena node
    private_actor,    // arena line [actor] to the target's node only
    private_nameless, // arena line without arguments to the target's node only
    special,          // composed by its own function
};

struct SocialKind {
    const char* keyword; // in the letter case it is listed in
    SocialForm form;
    const char* format;                  // the arena line; nullptr for a special kind
    void (*compose)(ActionFrame& frame); // special kinds only; nullptr otherwise
};

// The whole table in its listed order: targeted, plain, nameless, private,
// private nameless, special. No two keywords are equal without regard to case.
std::span<const SocialKind> social_kinds();

// Composes the social kind named by action (whole word, without regard to case)
// into frame and the text globals. false when action names no social kind; then
// nothing is composed.
bool compose_social_kind(const char* action, ActionFrame& frame);

} // namespace kelvora

/*
 * Both functions work on one static pointer in Replaceable; while it is null, the system's
 * identity answers.
 */
#include "platform/process_identity.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<ProcessIdentity, SystemProcessIdentity>;
}

ProcessIdentity& CurrentProcessIdentity() {
    return Slot::Current();
}

ProcessIdentity* SetProcessIdentity(ProcessIdentity* replacement) {
    return Slot::Set(replacement);
}

/*
 * Both functions share one Replaceable slot, so a dispatcher set here is what later calls to
 * CurrentServiceDispatcher return.
 */
#include "platform/service_dispatcher.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<ServiceDispatcher, SystemServiceDispatcher>;
}

ServiceDispatcher& CurrentServiceDispatcher() {
    return Slot::Current();
}

ServiceDispatcher* SetServiceDispatcher(ServiceDispatcher* replacement) {
    return Slot::Set(replacement);
}

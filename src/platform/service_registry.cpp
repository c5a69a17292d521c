/*
 * Routes both the getting and the replacing of the service registry in use through one Replaceable
 * slot.
 */
#include "platform/service_registry.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<ServiceRegistry, SystemServiceRegistry>;
}

ServiceRegistry& CurrentServiceRegistry() {
    return Slot::Current();
}

ServiceRegistry* SetServiceRegistry(ServiceRegistry* replacement) {
    return Slot::Set(replacement);
}

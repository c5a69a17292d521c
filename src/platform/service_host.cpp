#include "platform/service_host.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<ServiceHost, SystemServiceHost>;
}

ServiceHost& CurrentServiceHost() {
    return Slot::Current();
}

ServiceHost* SetServiceHost(ServiceHost* replacement) {
    return Slot::Set(replacement);
}

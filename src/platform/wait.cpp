#include "platform/wait.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<Waiter, SystemWaiter>;
}

Waiter& CurrentWaiter() {
    return Slot::Current();
}

Waiter* SetWaiter(Waiter* replacement) {
    return Slot::Set(replacement);
}

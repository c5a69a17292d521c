#include "platform/process_identity.h"

namespace {
ProcessIdentity* g_identity = nullptr;
}

ProcessIdentity& CurrentProcessIdentity() {
    return g_identity ? *g_identity : SystemProcessIdentity();
}

ProcessIdentity* SetProcessIdentity(ProcessIdentity* replacement) {
    ProcessIdentity* previous = g_identity ? g_identity : &SystemProcessIdentity();
    g_identity = replacement;
    return previous;
}

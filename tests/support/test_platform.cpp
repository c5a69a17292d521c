/*
 * Derives a new Platform from an existing one with a single interface exchanged. Each Replaced
 * overload names the Parts field for its type; Swap copies the base's references into pointers,
 * redirects that one and builds the result. The base stays as it was, and since the other eleven
 * come from it, nested calls add up: replacing the clock and then the waiter keeps both.
 */
#include "support/test_platform.h"

namespace {

// A platform's references as pointers, so that one can be swapped before the whole is built again.
struct Parts {
    // Takes the addresses of the interface objects, not of p, so p may be a temporary.
    explicit Parts(const Platform& p)
        : files(&p.files), access(&p.access), encoding(&p.encoding), errors(&p.errors), processes(&p.processes),
          identity(&p.identity), clock(&p.clock), waiter(&p.waiter), events(&p.events), console(&p.console),
          service(&p.service), registry(&p.registry) {}
    Platform Build() const {
        // Positional: the order has to be the one in which Platform takes its interfaces.
        return Platform{*files,  *access, *encoding, *errors,  *processes, *identity,
                        *clock,  *waiter, *events,   *console, *service,   *registry};
    }
    FileSystem* files;
    FileAccess* access;
    TextEncoding* encoding;
    ErrorTexts* errors;
    ProcessStarter* processes;
    ProcessIdentity* identity;
    Clock* clock;
    Waiter* waiter;
    EventLog* events;
    ConsoleEvents* console;
    ServiceHost* service;
    ServiceRegistry* registry;
};

// Interface is deduced from both member and replacement, which therefore must name exactly the
// same type. The result refers to replacement without owning it, so replacement must outlive it.
template <typename Interface>
Platform Swap(const Platform& base, Interface* Parts::*member, Interface& replacement) {
    Parts parts(base);
    parts.*member = &replacement;
    return parts.Build();
}

}  // namespace

Platform Replaced(const Platform& base, FileSystem& replacement) {
    return Swap(base, &Parts::files, replacement);
}
Platform Replaced(const Platform& base, FileAccess& replacement) {
    return Swap(base, &Parts::access, replacement);
}
Platform Replaced(const Platform& base, TextEncoding& replacement) {
    return Swap(base, &Parts::encoding, replacement);
}
Platform Replaced(const Platform& base, ErrorTexts& replacement) {
    return Swap(base, &Parts::errors, replacement);
}
Platform Replaced(const Platform& base, ProcessStarter& replacement) {
    return Swap(base, &Parts::processes, replacement);
}
Platform Replaced(const Platform& base, ProcessIdentity& replacement) {
    return Swap(base, &Parts::identity, replacement);
}
Platform Replaced(const Platform& base, Clock& replacement) {
    return Swap(base, &Parts::clock, replacement);
}
Platform Replaced(const Platform& base, Waiter& replacement) {
    return Swap(base, &Parts::waiter, replacement);
}
// An object that is both an EventLog and a ServiceHost matches two overloads, so the caller casts
// it to the one meant.
Platform Replaced(const Platform& base, EventLog& replacement) {
    return Swap(base, &Parts::events, replacement);
}
Platform Replaced(const Platform& base, ConsoleEvents& replacement) {
    return Swap(base, &Parts::console, replacement);
}
Platform Replaced(const Platform& base, ServiceHost& replacement) {
    return Swap(base, &Parts::service, replacement);
}
Platform Replaced(const Platform& base, ServiceRegistry& replacement) {
    return Swap(base, &Parts::registry, replacement);
}

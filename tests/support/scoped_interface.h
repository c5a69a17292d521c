// Puts a test's own implementation of one platform interface in place for one
// scope, and forgets the cached base path both ways (it comes from the file system).
#pragma once

#include "foundation/base_path.h"
#include "foundation/log_watch.h"
#include "platform/clock.h"
#include "platform/console_events.h"
#include "platform/error_texts.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/process_identity.h"
#include "platform/process_starter.h"
#include "platform/service_host.h"
#include "platform/service_registry.h"
#include "platform/wait.h"

// Each interface's setter under one name, so that one template serves them all.
inline FileSystem* PutInPlace(FileSystem* replacement) {
    // What the setter returns is what ScopedInterface later hands back through this same function
    // to undo the change.
    return SetFileSystem(replacement);
}
inline ProcessStarter* PutInPlace(ProcessStarter* replacement) {
    return SetProcessStarter(replacement);
}
inline Clock* PutInPlace(Clock* replacement) {
    return SetClock(replacement);
}
inline Waiter* PutInPlace(Waiter* replacement) {
    return SetWaiter(replacement);
}
inline ErrorTexts* PutInPlace(ErrorTexts* replacement) {
    return SetErrorTexts(replacement);
}
inline ServiceHost* PutInPlace(ServiceHost* replacement) {
    return SetServiceHost(replacement);
}
inline ServiceRegistry* PutInPlace(ServiceRegistry* replacement) {
    return SetServiceRegistry(replacement);
}
inline EventLog* PutInPlace(EventLog* replacement) {
    return SetEventLog(replacement);
}
inline ConsoleEvents* PutInPlace(ConsoleEvents* replacement) {
    return SetConsoleEvents(replacement);
}
inline ProcessIdentity* PutInPlace(ProcessIdentity* replacement) {
    return SetProcessIdentity(replacement);
}
inline LogWatch* PutInPlace(LogWatch* replacement) {
    return SetLogWatch(replacement);
}

// Interface has to be the interface type itself, as in the aliases below: it picks the PutInPlace
// overload, whose result must fit previous_. A fake that implements several interfaces is thus
// converted to one of them before the overload is chosen. Scopes of one interface have to end in
// reverse order: with A and then B in place, B's end restores A, and A's end restores what was
// there before.
template <typename Interface>
class ScopedInterface {
public:
    // Only the address is kept, so replacement must outlive the scope. The path is forgotten after
    // the swap, so the next look-up goes through the replacement.
    explicit ScopedInterface(Interface& replacement) : previous_(PutInPlace(&replacement)) { ResetModuleBasePath(); }
    ~ScopedInterface() {
        // Restored first, so that no base path worked out through the replacement survives the
        // scope.
        PutInPlace(previous_);
        ResetModuleBasePath();
    }
    // A copy would put previous_ back a second time.
    ScopedInterface(const ScopedInterface&) = delete;
    ScopedInterface& operator=(const ScopedInterface&) = delete;

private:
    Interface* previous_;
};

using ScopedFileSystem = ScopedInterface<FileSystem>;
using ScopedProcessStarter = ScopedInterface<ProcessStarter>;
using ScopedClock = ScopedInterface<Clock>;
using ScopedWaiter = ScopedInterface<Waiter>;
using ScopedErrorTexts = ScopedInterface<ErrorTexts>;
using ScopedServiceHost = ScopedInterface<ServiceHost>;
using ScopedServiceRegistry = ScopedInterface<ServiceRegistry>;
using ScopedEventLog = ScopedInterface<EventLog>;
using ScopedConsoleEvents = ScopedInterface<ConsoleEvents>;
using ScopedProcessIdentity = ScopedInterface<ProcessIdentity>;
using ScopedLogWatch = ScopedInterface<LogWatch>;

/*
 * Gathers references to the system's interface objects into one struct, copying none of them.
 */
#include "platform/platform.h"

Platform SystemPlatform() {
    // Initialized by position, so the order must follow Platform's fields.
    return Platform{SystemFileSystem(),     SystemFileAccess(),    SystemTextEncoding(), SystemErrorTexts(),
                    SystemProcessStarter(), SystemProcessIdentity(), SystemClock(),      SystemWaiter(),
                    SystemEventLog(),       SystemConsoleEvents(), SystemServiceHost(),  SystemServiceRegistry()};
}

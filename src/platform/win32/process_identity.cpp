// May include: <windows.h>.
#include <windows.h>

#include "platform/process_identity.h"

namespace {
class Win32ProcessIdentity : public ProcessIdentity {
public:
    uint32_t ProcessId() override { return static_cast<uint32_t>(GetCurrentProcessId()); }
};
}  // namespace

ProcessIdentity& SystemProcessIdentity() {
    // Built at the first call and kept until the process exits, so callers may hold on to the
    // reference.
    static Win32ProcessIdentity identity;
    return identity;
}

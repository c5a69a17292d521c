// May include: <unistd.h>.
#include <unistd.h>

#include "platform/process_identity.h"

namespace {
// Answers each request with a fresh getpid() through one shared object, built when it is first
// asked for.
class PosixProcessIdentity : public ProcessIdentity {
public:
    uint32_t ProcessId() override { return static_cast<uint32_t>(getpid()); }
};
}  // namespace

ProcessIdentity& SystemProcessIdentity() {
    static PosixProcessIdentity identity;
    return identity;
}

// May include: nothing of the system's. The installer side of the service manager: this build has
// none yet, so every call fails with kNoServiceManagerError and changes nothing.
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_platform.h"

namespace {
ManagerHandle NoManager() {
    SetPosixLastError(static_cast<int>(kNoServiceManagerError));
    return 0;
}
}  // namespace

ManagerHandle PosixPlatform::OpenManager() {
    return NoManager();
}

ManagerHandle PosixPlatform::CreateManagedService(ManagerHandle, const char*, const char*, const char*) {
    return NoManager();
}

ManagerHandle PosixPlatform::OpenManagedService(ManagerHandle, const char*) {
    return NoManager();
}

bool PosixPlatform::SendStopControl(ManagerHandle, ServiceStatus*) {
    return NoManager() != 0;
}

bool PosixPlatform::QueryManagedService(ManagerHandle, ServiceStatus*) {
    return NoManager() != 0;
}

bool PosixPlatform::DeleteManagedService(ManagerHandle) {
    return NoManager() != 0;
}

void PosixPlatform::CloseManagerHandle(ManagerHandle) {}

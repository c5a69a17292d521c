#include "support/fake_platform.h"

#include <cstdio>
#include <cstring>

#include "foundation/base_path.h"
#include "platform/error_codes.h"

namespace {
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kServiceDoesNotExist = 1060;
constexpr uint32_t kServiceExists = 1073;
constexpr uint32_t kServiceNotActive = 1062;
constexpr ManagerHandle kManagerHandle = 1;

bool CopyOut(const std::string& text, char* buffer, int size) {
    if (size <= 0 || static_cast<int>(text.size()) >= size) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}
}  // namespace

void FakePlatform::Fail(FakeCall call, uint32_t code, int times) {
    failures_[call] = Failure{code, times};
}

void FakePlatform::Heal(FakeCall call) {
    failures_.erase(call);
}

int FakePlatform::Calls(FakeCall call) const {
    auto found = calls_.find(call);
    return found == calls_.end() ? 0 : found->second;
}

bool FakePlatform::Refuse(FakeCall call) {
    ++calls_[call];
    auto found = failures_.find(call);
    if (found == failures_.end() || found->second.times == 0) return false;
    if (found->second.times > 0) --found->second.times;
    lastError_ = found->second.code;
    return true;
}

bool FakePlatform::ErrorText(uint32_t code, char* buffer, int size) {
    auto found = errorTexts.find(code);
    if (found != errorTexts.end() && CopyOut(found->second, buffer, size)) return true;
    if (size > 0) buffer[0] = '\0';
    return false;
}

bool FakePlatform::ExecutablePath(char* buffer, int size) {
    if (Refuse(FakeCall::ExecutablePath)) return false;
    if (CopyOut(executablePath, buffer, size)) return true;
    lastError_ = 122;  // the buffer is too small
    return false;
}

bool FakePlatform::DirectoryEntryName(const char* path, char* name, int size) {
    if (Refuse(FakeCall::DirectoryEntryName)) return false;
    auto found = entryNames.find(path);
    if (found == entryNames.end()) {
        lastError_ = kFileNotFound;
        return false;
    }
    return CopyOut(found->second, name, size);
}

bool FakePlatform::ComputerName(char* buffer, int size) {
    if (Refuse(FakeCall::ComputerName)) return false;
    return CopyOut(computerName, buffer, size);
}

FILE* FakePlatform::OpenLogFile(const char* path) {
    if (Refuse(FakeCall::OpenLogFile)) return nullptr;
    return std::fopen(path, "a");
}

bool FakePlatform::ReadFileTimes(const char* path, FileTimes* times) {
    if (onReadFileTimes) onReadFileTimes(path);
    if (Refuse(FakeCall::ReadFileTimes)) return false;
    auto found = fileTimes.find(path);
    if (found == fileTimes.end()) {
        lastError_ = kFileNotFound;
        return false;
    }
    *times = found->second;
    return true;
}

FILE* FakePlatform::OpenReadFile(const char* path) {
    if (Refuse(FakeCall::OpenReadFile)) return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) lastError_ = kFileNotFound;
    return file;
}

bool FakePlatform::StartProcess(char* commandLine) {
    if (Refuse(FakeCall::StartProcess)) return false;
    started.emplace_back(commandLine);
    return true;
}

bool FakePlatform::ProbeProgram(const char* path, ProgramProbe* probe) {
    *probe = ProgramProbe{};
    if (Refuse(FakeCall::ProbeProgram)) return false;
    if (!CopyOut(path, probe->path, sizeof probe->path)) return false;
    auto found = programs.find(path);
    if (found == programs.end()) return true;
    probe->exists = true;
    probe->regularFile = found->second.regularFile;
    probe->executable = found->second.executable;
    return true;
}

FILE* FakePlatform::OpenScratchStream() {
    if (Refuse(FakeCall::OpenScratchStream)) return nullptr;
    return SystemPlatform().OpenScratchStream();
}

void FakePlatform::SleepSeconds(uint32_t seconds) {
    sleeps.push_back(seconds);
    now += seconds;
    if (onSleep) onSleep(seconds);
}

bool FakePlatform::StartDispatcher(const char*, ServiceMainRoutine routine) {
    if (Refuse(FakeCall::StartDispatcher)) return false;
    serviceMain = routine;
    return true;
}

StatusHandle FakePlatform::RegisterControlHandler(const char*, ServiceControlRoutine routine) {
    if (Refuse(FakeCall::RegisterControlHandler)) return 0;
    controlHandler = routine;
    return 42;
}

bool FakePlatform::SendServiceStatus(StatusHandle, const ServiceStatus& status) {
    if (Refuse(FakeCall::SendServiceStatus)) return false;
    statusReports.push_back(status);
    return true;
}

bool FakePlatform::WriteErrorEvent(const char* source, const char* first, const char* second) {
    if (Refuse(FakeCall::WriteErrorEvent)) return false;
    events.push_back(FakeEvent{source, first, second});
    return true;
}

bool FakePlatform::InstallConsoleHandler(ConsoleStopRoutine routine, void (*stopOnly)()) {
    consoleStopOnly = stopOnly;
    if (Refuse(FakeCall::InstallConsoleHandler)) return false;
    consoleHandler = routine;
    return true;
}

ManagerHandle FakePlatform::OpenManager() {
    if (Refuse(FakeCall::OpenManager)) return 0;
    openHandles.push_back(kManagerHandle);
    return kManagerHandle;
}

FakePlatform::Service* FakePlatform::ServiceOf(ManagerHandle handle) {
    auto name = handleNames_.find(handle);
    if (name == handleNames_.end()) return nullptr;
    auto service = services.find(name->second);
    return service == services.end() ? nullptr : &service->second;
}

ManagerHandle FakePlatform::CreateManagedService(ManagerHandle, const char* name, const char* displayName,
                                                 const char* commandLine) {
    if (Refuse(FakeCall::CreateManagedService)) return 0;
    if (services.count(name)) {
        lastError_ = kServiceExists;
        return 0;
    }
    services[name] = Service{displayName, commandLine, kServiceStopped, {}};
    ManagerHandle handle = nextHandle_++;
    handleNames_[handle] = name;
    openHandles.push_back(handle);
    return handle;
}

ManagerHandle FakePlatform::OpenManagedService(ManagerHandle, const char* name) {
    if (Refuse(FakeCall::OpenManagedService)) return 0;
    if (!services.count(name)) {
        lastError_ = kServiceDoesNotExist;
        return 0;
    }
    ManagerHandle handle = nextHandle_++;
    handleNames_[handle] = name;
    openHandles.push_back(handle);
    return handle;
}

bool FakePlatform::SendStopControl(ManagerHandle handle, ServiceStatus* status) {
    if (Refuse(FakeCall::SendStopControl)) return false;
    Service* service = ServiceOf(handle);
    if (!service) {
        lastError_ = kInvalidHandle;
        return false;
    }
    if (service->state == kServiceStopped) {
        lastError_ = kServiceNotActive;
        return false;
    }
    service->state = kServiceStopPending;
    if (status) *status = ServiceStatus{kServiceWin32OwnProcess, service->state, 0, 0, 0, 0, 0};
    return true;
}

bool FakePlatform::QueryManagedService(ManagerHandle handle, ServiceStatus* status) {
    if (Refuse(FakeCall::QueryManagedService)) return false;
    Service* service = ServiceOf(handle);
    if (!service) {
        lastError_ = kInvalidHandle;
        return false;
    }
    if (service->state == kServiceStopPending) {
        if (service->stopSequence.empty()) {
            service->state = kServiceStopped;
        } else {
            service->state = service->stopSequence.front();
            service->stopSequence.erase(service->stopSequence.begin());
        }
    }
    *status = ServiceStatus{kServiceWin32OwnProcess, service->state, 0, 0, 0, 0, 0};
    return true;
}

bool FakePlatform::DeleteManagedService(ManagerHandle handle) {
    if (Refuse(FakeCall::DeleteManagedService)) return false;
    auto name = handleNames_.find(handle);
    if (name == handleNames_.end()) {
        lastError_ = kInvalidHandle;
        return false;
    }
    services.erase(name->second);
    return true;
}

void FakePlatform::CloseManagerHandle(ManagerHandle handle) {
    for (auto it = openHandles.begin(); it != openHandles.end(); ++it) {
        if (*it == handle) {
            openHandles.erase(it);
            break;
        }
    }
    handleNames_.erase(handle);
}

bool FakePlatform::DescribeManagedService(ManagerHandle handle, const char* description) {
    if (Refuse(FakeCall::DescribeManagedService)) return false;
    auto name = handleNames_.find(handle);
    if (name == handleNames_.end() || !services.count(name->second)) {
        lastError_ = kInvalidHandle;
        return false;
    }
    descriptions[name->second] = description;
    return true;
}

bool FakePlatform::ChangeManagedService(ManagerHandle handle, const char* displayName, const char* commandLine,
                                        StartType start) {
    if (Refuse(FakeCall::ChangeManagedService)) return false;
    Service* service = ServiceOf(handle);
    if (!service) {
        lastError_ = kInvalidHandle;
        return false;
    }
    service->displayName = displayName;
    service->commandLine = commandLine;
    service->start = start == StartType::kDemand ? StartType::kDemand : StartType::kAuto;
    return true;
}

bool FakePlatform::SetDelayedAutoStart(ManagerHandle handle, bool delayed) {
    if (Refuse(FakeCall::SetDelayedAutoStart)) return false;
    Service* service = ServiceOf(handle);
    if (!service) {
        lastError_ = kInvalidHandle;
        return false;
    }
    service->delayedFlag = delayed;
    return true;
}

bool FakePlatform::AddEventSource(const char* source, const char* messageFile) {
    if (Refuse(FakeCall::AddEventSource)) return false;
    eventSources[source] = messageFile;
    return true;
}

bool FakePlatform::DeleteEventSource(const char* source) {
    if (Refuse(FakeCall::DeleteEventSource)) return false;
    if (!eventSources.erase(source)) {
        lastError_ = NotFoundErrorCode();
        return false;
    }
    return true;
}

ScopedPlatform::ScopedPlatform(Platform& platform) : previous_(SetPlatform(&platform)) {
    ResetModuleBasePath();
}

ScopedPlatform::~ScopedPlatform() {
    SetPlatform(previous_);
    ResetModuleBasePath();
}

/*
 * Answers platform calls from settings held in memory and keeps what was asked, so that a test can
 * read both sides. A call that can be made to fail passes through Refuse, which counts it and uses
 * up a planned failure; the service tasks reach Refuse through Step, which also puts the refusal
 * in the outcome. StartFollowed and Follow add to children, Wait moves the clock towards their
 * ends, and TakeEnded hands each end out once. Their times come from ChildClockMs, so waitClock
 * has to be set before the first child starts. Services live in a map that the install, remove and
 * query calls share.
 */
#include "support/fake_platform.h"

#include <cstdio>
#include <cstring>

#include "foundation/base_path.h"
#include "platform/error_codes.h"
#include "scheduler/stop_request.h"

namespace {
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kServiceDoesNotExist = 1060;
constexpr uint32_t kServiceExists = 1073;

// Needs room for the terminator as well: a text of 7 characters fits a size of 8 but not of 7.
// When it does not fit, the buffer is left as it was.
bool CopyOut(const std::string& text, char* buffer, int size) {
    if (size <= 0 || static_cast<int>(text.size()) >= size) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}
}  // namespace

// Replaces an earlier plan for the same call together with what was left of its count. After
// Fail(call, 5, 2), two calls are refused with 5 and the third goes through.
void FakePlatform::Fail(FakeCall call, uint32_t code, int times) {
    failures_[call] = Failure{code, times};
}

// Only the planned failure goes; the count that Calls returns is kept.
void FakePlatform::Heal(FakeCall call) {
    failures_.erase(call);
}

int FakePlatform::Calls(FakeCall call) const {
    auto found = calls_.find(call);
    return found == calls_.end() ? 0 : found->second;
}

bool FakePlatform::Refuse(FakeCall call, uint32_t* error) {
    // Counted before the decision, so Calls includes the refused calls too.
    ++calls_[call];
    auto found = failures_.find(call);
    if (found == failures_.end() || found->second.times == 0) return false;
    // Only a positive count runs down. A negative one stays as it is and refuses until Heal, and
    // one that reached 0 stays in the map but refuses nothing.
    if (found->second.times > 0) --found->second.times;
    SetError(error, found->second.code);
    return true;
}

bool FakePlatform::ErrorText(uint32_t code, char* buffer, int size) {
    auto found = errorTexts.find(code);
    if (found != errorTexts.end() && CopyOut(found->second, buffer, size)) return true;
    // An unknown code, or a text too long for the buffer, leaves an empty string, so the caller
    // can print the buffer without looking at the result.
    if (size > 0) buffer[0] = '\0';
    return false;
}

bool FakePlatform::ExecutablePath(char* buffer, int size, uint32_t* error) {
    if (Refuse(FakeCall::ExecutablePath, error)) return false;
    if (CopyOut(executablePath, buffer, size)) return true;
    SetError(error, 122);  // the buffer is too small
    return false;
}

bool FakePlatform::DirectoryEntryName(const char* path, char* name, int size, uint32_t* error) {
    if (Refuse(FakeCall::DirectoryEntryName, error)) return false;
    auto found = entryNames.find(path);
    if (found == entryNames.end()) {
        SetError(error, kFileNotFound);
        return false;
    }
    return CopyOut(found->second, name, size);
}

bool FakePlatform::ComputerName(char* buffer, int size, uint32_t* error) {
    if (Refuse(FakeCall::ComputerName, error)) return false;
    return CopyOut(computerName, buffer, size);
}

FILE* FakePlatform::OpenLogFile(const char* path, uint32_t* error) {
    if (Refuse(FakeCall::OpenLogFile, error)) return nullptr;
    return std::fopen(path, "a");
}

bool FakePlatform::ReadFileTimes(const char* path, FileTimes* times, uint32_t* error) {
    // The hook runs before the refusal and the lookup, so what it changes in fileTimes, or plans
    // with Fail, already holds for this very call.
    if (onReadFileTimes) onReadFileTimes(path);
    if (Refuse(FakeCall::ReadFileTimes, error)) return false;
    auto found = fileTimes.find(path);
    if (found == fileTimes.end()) {
        SetError(error, kFileNotFound);
        return false;
    }
    *times = found->second;
    return true;
}

bool FakePlatform::ReadPathTimes(const char* path, FileTimes* times, uint32_t* error) {
    if (onReadPathTimes) onReadPathTimes(path);
    // Has its own FakeCall although it reads the same fileTimes, so either of the two reads can
    // fail while the other works.
    if (Refuse(FakeCall::ReadPathTimes, error)) return false;
    auto found = fileTimes.find(path);
    if (found == fileTimes.end()) {
        SetError(error, kFileNotFound);
        return false;
    }
    *times = found->second;
    return true;
}

FILE* FakePlatform::OpenReadFile(const char* path, uint32_t* error) {
    if (Refuse(FakeCall::OpenReadFile, error)) return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) SetError(error, kFileNotFound);
    return file;
}

bool FakePlatform::StartProcess(char* commandLine, uint32_t* error) {
    if (Refuse(FakeCall::StartProcess, error)) return false;
    // No process is run: the command line is only noted, and a refused start leaves no trace here.
    started.emplace_back(commandLine);
    return true;
}

Platform FakePlatform::Interfaces() {
    return Platform{*this, SystemFileAccess(), SystemTextEncoding(), *this, *this, *this,
                    *this, *this,              *this,                *this, *this, *this};
}

// Starts, ends and waits are compared with one another, so they all have to read the same clock.
int64_t FakePlatform::ChildClockMs() {
    return (waitClock ? waitClock : this)->SteadyMilliseconds();
}

bool FakePlatform::StartFollowed(char* commandLine, StartedProcess* process, uint32_t* error) {
    *process = StartedProcess{};
    // A followed start has no FakeCall of its own: it is refused and counted as StartProcess, and
    // noted in started as well.
    if (!StartProcess(commandLine, error)) return false;
    FakeChild child;
    // Children are never removed from the vector, so its size gives each start a new start time:
    // the first child gets id 7001 and 100000, the second 7002 and 100001.
    child.process = StartedProcess{nextProcessId++, 100000 + static_cast<int64_t>(children.size())};
    child.command = commandLine;
    child.startedAtMs = ChildClockMs();
    auto plan = childPlans.find(child.command);
    // A plan fixes the end at the start: a child started at 5000 with runsForMs 2000 ends at 7000.
    // Without one, endsAtMs stays negative and the child runs until EndChild.
    if (plan != childPlans.end() && plan->second.runsForMs >= 0) {
        child.endsAtMs = child.startedAtMs + plan->second.runsForMs;
        child.code = plan->second.code;
        child.bySignal = plan->second.bySignal;
    }
    children.push_back(child);
    *process = child.process;
    return true;
}

bool FakePlatform::Follow(const StartedProcess& process) {
    for (auto it = runningElsewhere.begin(); it != runningElsewhere.end(); ++it) {
        // Both id and start time must match, so another process that got the same id later is not
        // taken for the one asked for.
        if (it->id != process.id || it->startedAt != process.startedAt) continue;
        FakeChild child;
        child.process = process;
        child.startedAtMs = ChildClockMs();
        // With the status unknown, TakeEnded gives a duration of -1.
        child.statusKnown = false;
        child.ofEarlierRun = true;
        children.push_back(child);
        // The erase makes the iterator invalid, so the loop must be left at once. The process is
        // now among children, and a second Follow of it finds nothing.
        runningElsewhere.erase(it);
        return true;
    }
    return false;
}

int FakePlatform::TakeEnded(ProcessEnd* ends, int capacity) {
    // Read once, so every round judges by the same moment.
    const int64_t at = ChildClockMs();
    int taken = 0;
    // Each round picks the earliest end not yet taken, so ends come out in order of time and not
    // of start: with ends at 3000 and 1000, the one at 1000 comes first. On a tie the child added
    // first wins. Ends beyond capacity stay for the next call.
    while (taken < capacity) {
        FakeChild* oldest = nullptr;
        for (FakeChild& child : children) {
            if (child.taken || child.endsAtMs < 0 || child.endsAtMs > at) continue;
            if (!oldest || child.endsAtMs < oldest->endsAtMs) oldest = &child;
        }
        if (!oldest) break;
        oldest->taken = true;
        ProcessEnd& end = ends[taken++];
        end = ProcessEnd{};
        end.process = oldest->process;
        end.statusKnown = oldest->statusKnown;
        end.bySignal = oldest->bySignal;
        end.code = oldest->code;
        end.durationMilliseconds = oldest->statusKnown ? oldest->endsAtMs - oldest->startedAtMs : -1;
        end.endedAt = oldest->endsAtMs;
    }
    return taken;
}

// A child that has ended still counts until TakeEnded hands out its end.
int FakePlatform::FollowedCount() {
    int count = 0;
    for (const FakeChild& child : children) count += child.taken ? 0 : 1;
    return count;
}

// Every wait is noted; a run that asks for no wait a thousand times in a row is
// stopped, so that a spin fails its test at once.
WakeReason FakePlatform::Wait(int64_t milliseconds) {
    constexpr int kMostWaitsThatMoveNothing = 1000;
    waits.push_back(milliseconds);
    if (spinStopped_) return WakeReason::kStopped;
    if (milliseconds > 0) {
        // Zero and negative waits both count. The thousandth in a row is still answered normally
        // and the next one stops the run; a single positive wait starts the count again.
        zeroWaitsInARow_ = 0;
    } else if (++zeroWaitsInARow_ > kMostWaitsThatMoveNothing) {
        spinStopped_ = true;
        return WakeReason::kStopped;
    }
    const int64_t at = ChildClockMs();
    int64_t nextEnd = -1;
    for (const FakeChild& child : children) {
        if (child.taken || child.endsAtMs < 0 || child.ofEarlierRun) continue;
        // The end stays due until TakeEnded takes it, so a caller that does not take it gets this
        // answer again, without any sleep.
        if (child.endsAtMs <= at) return WakeReason::kProcessEnded;
        if (nextEnd < 0 || child.endsAtMs < nextEnd) nextEnd = child.endsAtMs;
    }
    // Cuts the wait to the next end. At 5000, with an end at 6500 and a wait of 10000, 1500 is
    // left, which sleeps 2 seconds and brings the clock to 7000. Rounding down would stop at 6000,
    // before the end.
    if (nextEnd >= 0 && nextEnd <= at + milliseconds) milliseconds = nextEnd - at;
    Clock& clock = waitClock ? *waitClock : *this;
    if (milliseconds > 0) clock.SleepSeconds(static_cast<uint32_t>((milliseconds + 999) / 1000));
    // A child that a test ended meanwhile (onSleep) ended during the wait.
    for (const FakeChild& child : children) {
        bool told = !child.taken && !child.ofEarlierRun && child.endsAtMs >= 0;
        // The clock is read again because the sleep moved it. Rounding up can also carry it past
        // an end just beyond the wait asked for, which is then told as well.
        if (told && child.endsAtMs <= ChildClockMs()) return WakeReason::kProcessEnded;
    }
    return WakeReason::kTimeUp;
}

void FakePlatform::EndChild(uint32_t id, int32_t code, bool bySignal) {
    for (FakeChild& child : children) {
        // A child whose end is already set, by its plan or an earlier call, keeps that end and its
        // code.
        if (child.process.id != id || child.taken || child.endsAtMs >= 0) continue;
        child.endsAtMs = ChildClockMs();
        child.code = code;
        child.bySignal = bySignal;
    }
}

// A child whose end has come but was not taken is returned too. The pointer goes into the children
// vector, so it holds only until the next StartFollowed or Follow adds to it.
FakeChild* FakePlatform::RunningChild(const std::string& command) {
    for (FakeChild& child : children) {
        if (child.command == command && !child.taken) return &child;
    }
    return nullptr;
}

int FakePlatform::ClosedHandles() const {
    int closed = 0;
    for (const FakeChild& child : children) closed += child.taken ? 1 : 0;
    return closed;
}

bool FakePlatform::ProbeProgram(const char* path, ProgramProbe* probe) {
    *probe = ProgramProbe{};
    if (Refuse(FakeCall::ProbeProgram, nullptr)) return false;
    if (!CopyOut(path, probe->path, sizeof probe->path)) return false;
    auto found = programs.find(path);
    // A missing program is an answer, not a failure: true with exists left false. False is kept
    // for a refusal or a path too long for the probe.
    if (found == programs.end()) return true;
    probe->exists = true;
    probe->regularFile = found->second.regularFile;
    probe->executable = found->second.executable;
    return true;
}

LockOutcome FakePlatform::TakeLock(const char* path, LockHandle* lock, uint32_t* error) {
    *lock = kNoLock;
    // Asked before the held check so that the call is counted, and a planned failure used up, even
    // when the lock turns out to be held.
    bool refused = Refuse(FakeCall::TakeLock, error);
    if (lockHeld[path]) {
        SetError(error, 11);  // EWOULDBLOCK's value on Linux
        return LockOutcome::kHeld;
    }
    if (refused) return LockOutcome::kFailed;
    // The handle is the index in locksHeld: 0 for the first lock, 1 for the second.
    locksHeld.emplace_back(path);
    *lock = static_cast<LockHandle>(locksHeld.size() - 1);
    return LockOutcome::kTaken;
}

void FakePlatform::ReleaseLock(LockHandle lock) {
    // The entry is emptied and not erased, since erasing would shift the later entries and make
    // their handles point to other locks.
    if (lock >= 0 && static_cast<size_t>(lock) < locksHeld.size()) locksHeld[static_cast<size_t>(lock)].clear();
}

bool FakePlatform::ReplaceFile(const char* path, const char* bytes, size_t size, uint32_t* error) {
    const std::string name(path);
    const std::string metrics = ".prom";
    // The length is compared first because the subtraction is unsigned and would wrap for a name
    // shorter than the suffix. For "out/state.prom" the compare starts at 14 - 5 = 9.
    if (name.size() > metrics.size() && name.compare(name.size() - metrics.size(), metrics.size(), metrics) == 0) {
        if (replaceOnDisk && !SystemFileSystem().ReplaceFile(path, bytes, size, error)) return false;
        replacedMetrics[name] = std::string(bytes, size);
        ++metricsWrites;
        return true;
    }
    if (Refuse(FakeCall::ReplaceFile, error)) return false;
    // The contents are kept only after the write to disk succeeded, so replacedFiles does not show
    // a replacement that failed.
    if (replaceOnDisk && !SystemFileSystem().ReplaceFile(path, bytes, size, error)) return false;
    replacedFiles[path] = std::string(bytes, size);
    return true;
}

bool FakePlatform::QueryServiceState(const char* name, uint32_t* state, uint32_t* error) {
    // Noted before the refusal, so a query that fails is in the list as well.
    stateQueries.push_back(name);
    if (Refuse(FakeCall::QueryServiceState, error)) return false;
    auto found = services.find(name);
    *state = found == services.end() ? kServiceNotInstalled : found->second.state;
    return true;
}

FILE* FakePlatform::OpenScratchStream(uint32_t* error) {
    if (Refuse(FakeCall::OpenScratchStream, error)) return nullptr;
    return SystemFileSystem().OpenScratchStream(error);
}

void FakePlatform::SleepSeconds(uint32_t seconds) {
    sleeps.push_back(seconds);
    // Time moves before the hook runs, so a child that onSleep ends gets the time after the sleep,
    // and Wait finds it in its second look.
    now += seconds;
    if (onSleep) onSleep(seconds);
}

bool FakePlatform::RunService(const char*, ServiceCallbacks& callbacks, uint32_t* error) {
    if (Refuse(FakeCall::RunService, error)) return false;
    serviceCallbacks = &callbacks;
    uint32_t ignored = 0;
    // Start runs inside this call, so RunService returns only after it. A refused registration
    // skips Start but still returns true.
    if (startsService && !Refuse(FakeCall::RegisterControlHandler, &ignored)) callbacks.Start(*this);
    return true;
}

bool FakePlatform::SendStatus(const ServiceStatus& status, uint32_t* error) {
    if (Refuse(FakeCall::SendServiceStatus, error)) return false;
    statusReports.push_back(status);
    return true;
}

bool FakePlatform::WriteErrorEvent(const char* source, const char* first, const char* second, uint32_t code,
                                   uint32_t* error) {
    if (Refuse(FakeCall::WriteErrorEvent, error)) return false;
    events.push_back(FakeEvent{source, first, second, 0, EventLevel::kError, "", code});
    return true;
}

bool FakePlatform::WriteEvent(const char* source, uint32_t id, EventLevel level, const char* text,
                              uint32_t* error) {
    if (Refuse(FakeCall::WriteEvent, error)) return false;
    events.push_back(FakeEvent{source, text, "", id, level, text, 0});
    return true;
}

bool FakePlatform::InstallConsoleHandler(ConsoleStopRoutine routine, void (*stopOnly)(), uint32_t* error) {
    // Kept even when the installation is refused; the routine itself is kept only on success.
    consoleStopOnly = stopOnly;
    if (Refuse(FakeCall::InstallConsoleHandler, error)) return false;
    consoleHandler = routine;
    return true;
}

bool FakePlatform::Step(FakeCall call, ServiceStep step, ServiceTaskOutcome* outcome) {
    uint32_t code = 0;
    if (!Refuse(call, &code)) return true;
    outcome->Add(step, code);
    return false;
}

// As Windows does it: the delay is a flag apart from the automatic start.
bool FakePlatform::ConfigureStart(Service& service, const ServiceInstallation& installation, bool existed,
                                  ServiceTaskOutcome* outcome) {
    const bool delayed = installation.start == StartType::kDelayed;
    // A new service is created with a demand start already, so nothing is left to change and no
    // call is counted.
    if (!existed && installation.start == StartType::kDemand) return true;
    if (!Step(FakeCall::ChangeManagedService, ServiceStep::kChangeStart, outcome)) return false;
    service.displayName = installation.displayName;
    service.commandLine = installation.commandLine;
    service.start = installation.start == StartType::kDemand ? StartType::kDemand : StartType::kAuto;
    // A new service that is not delayed has no flag to set. One that existed goes on whatever its
    // new start is, because a delay from its earlier installation has to be cleared.
    if (!existed && !delayed) return true;
    if (!Step(FakeCall::SetDelayedAutoStart, ServiceStep::kDelayedStart, outcome)) return false;
    service.delayedFlag = delayed;
    return true;
}

void FakePlatform::InstallService(const ServiceInstallation& installation, ServiceTaskOutcome* outcome) {
    if (!Step(FakeCall::OpenManager, ServiceStep::kOpenManager, outcome)) return;
    uint32_t ignored = 0;
    const bool existed =
        installation.takeOver && !Refuse(FakeCall::OpenManagedService, &ignored) && services.count(installation.name);
    if (!existed) {
        if (!Step(FakeCall::CreateManagedService, ServiceStep::kCreate, outcome)) return;
        if (services.count(installation.name)) return outcome->Add(ServiceStep::kCreate, kServiceExists);
        services[installation.name] = Service{installation.displayName, installation.commandLine, kServiceStopped, {}};
    }
    Service& service = services[installation.name];
    // The result is left unused on purpose of the flow: a failed step is already in the outcome,
    // and the description, restart and event source steps are still tried.
    ConfigureStart(service, installation, existed, outcome);
    if (Step(FakeCall::DescribeManagedService, ServiceStep::kDescribe, outcome)) {
        descriptions[installation.name] = installation.description;
    }
    if (Step(FakeCall::SetRestartAfterFault, ServiceStep::kRestartAfterFault, outcome)) {
        service.restartsAfterFault = true;
    }
    if (Step(FakeCall::AddEventSource, ServiceStep::kAddEventSource, outcome)) {
        eventSources[installation.eventSource] = installation.path;
    }
}

// A stop control to a stopped service is refused; queries then walk the stop sequence.
bool FakePlatform::StopRunningService(Service& service, StopWatcher& watcher) {
    uint32_t ignored = 0;
    // Refuse stands first, so the control is counted for a stopped service too. Both cases return
    // true without telling the watcher, and the removal goes on.
    if (Refuse(FakeCall::SendStopControl, &ignored) || service.state == kServiceStopped) return true;
    service.state = kServiceStopPending;
    watcher.StopRequested();
    uint32_t seen = service.state;
    // Each query takes one state from stopSequence, and an empty sequence means stopped. With
    // {pending, stopped}, the first query leads to StillStopping and the second to
    // StopEnded(true). A refused query leaves seen at pending, and any state other than pending
    // ends the loop, so both a refusal and a return to running give false.
    while (!Refuse(FakeCall::QueryManagedService, &ignored)) {
        if (service.state == kServiceStopPending) {
            if (service.stopSequence.empty()) {
                service.state = kServiceStopped;
            } else {
                service.state = service.stopSequence.front();
                service.stopSequence.erase(service.stopSequence.begin());
            }
        }
        seen = service.state;
        if (seen != kServiceStopPending) break;
        watcher.StillStopping();
    }
    watcher.StopEnded(seen == kServiceStopped);
    return seen == kServiceStopped;
}

void FakePlatform::RemoveService(const char* name, const char* eventSource, StopWatcher& watcher,
                                 ServiceTaskOutcome* outcome) {
    if (!Step(FakeCall::OpenManager, ServiceStep::kOpenManager, outcome)) return;
    if (!Step(FakeCall::OpenManagedService, ServiceStep::kOpen, outcome)) return;
    if (!services.count(name)) return outcome->Add(ServiceStep::kOpen, kServiceDoesNotExist);
    // A stop that did not finish is reported with code 0, and the deletion is tried all the same.
    if (!StopRunningService(services[name], watcher)) outcome->Add(ServiceStep::kStop, 0);
    // A refused deletion returns here, so a service that stays keeps its event source.
    if (!Step(FakeCall::DeleteManagedService, ServiceStep::kDelete, outcome)) return;
    services.erase(name);
    if (!Step(FakeCall::DeleteEventSource, ServiceStep::kDeleteEventSource, outcome)) return;
    eventSources.erase(eventSource);
}

ScheduleClock ClockFromTimeZero(FakePlatform& fake) {
    const int64_t now = fake.now;
    fake.now = 0;
    // Has to be built while now is 0, since that moment becomes its origin. The fake's own time is
    // put back right after, so other users of the fake see no change.
    const ScheduleClock clock(fake);
    fake.now = now;
    return clock;
}

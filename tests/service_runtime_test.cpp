// The service's status reports and error events, with the worker running in
// simulated time on the fake platform.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/event_texts.h"
#include "host/service_runtime.h"
#include "platform/error_codes.h"
#include "scheduler/stop_request.h"
#include "scheduler/worker.h"
#include "platform/platform.h"
#include "support/fake_platform.h"
#include "support/test_files.h"

namespace {

constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kAccessDenied = 5;

// The fields of one report that change from one report to the next.
struct Report {
    uint32_t state;
    uint32_t checkPoint;
    uint32_t waitHint;
    uint32_t accepted;
    uint32_t exitCode;
    bool operator==(const Report& other) const {
        return state == other.state && checkPoint == other.checkPoint && waitHint == other.waitHint &&
               accepted == other.accepted && exitCode == other.exitCode;
    }
};

std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << "{state " << r.state << ", cp " << r.checkPoint << ", hint " << r.waitHint << ", accepts "
               << r.accepted << ", exit " << r.exitCode << "}";
}

const Report kStartPendingFirst{kServiceStartPending, 1, kStartPendingWaitHint, 0, 0};
const Report kStartPendingSecond{kServiceStartPending, 2, kStartPendingWaitHint, 0, 0};
const Report kRunning{kServiceRunning, 0, 0, kServiceAcceptStop, 0};

Report Stopped(uint32_t exitCode) {
    return Report{kServiceStopped, 0, 0, kServiceAcceptStop, exitCode};
}

// The manager's requests through the callbacks that the service host was handed.
enum class Control { kStop, kInterrogate };

// The runtime's stop requested straight, not through the manager's control: the
// worker ends at the wait it is in, and no stop-pending record goes out.
void StopWorker(ServiceRuntime& runtime) {
    runtime.Stop().Request();
}

void SendControl(FakePlatform& platform, Control control) {
    if (control == Control::kStop) {
        platform.serviceCallbacks->StopRequested();
    } else {
        platform.serviceCallbacks->StatusRequested();
    }
}

// A fake whose n-th status report is refused.
class StatusPlatform : public FakePlatform {
public:
    int refuseReport = 0;
    // For each report: whether the service host had been handed the callbacks before it.
    std::vector<bool> afterRegistration;

    StatusPlatform() { startsService = true; }

    bool SendStatus(const ServiceStatus& status, uint32_t* error) override {
        afterRegistration.push_back(serviceCallbacks != nullptr);
        if (static_cast<int>(afterRegistration.size()) == refuseReport) {
            SetError(error, kInvalidHandle);
            return false;
        }
        return FakePlatform::SendStatus(status, error);
    }
};

class ServiceRuntimeTest : public ::testing::Test {
protected:
    ServiceRuntimeTest() {
        fake_.executablePath = dir_.File("service-under-test.exe");
        ini_ = dir_.File("service-under-test.ini");
        WriteFile(ini_, "+task=1,0,x\n");
        fake_.fileTimes[ini_] = FileTimes{1, 1, 1};
    }

    static void RunService(ServiceRuntime& runtime) { EXPECT_TRUE(runtime.Run(nullptr)); }

    // Every report as the manager saw it; each also carries the fixed fields and follows the registration.
    std::vector<Report> Reports() const {
        std::vector<Report> reports;
        for (const ServiceStatus& s : fake_.statusReports) {
            EXPECT_EQ(s.serviceType, kServiceOwnProcess);
            EXPECT_EQ(s.serviceSpecificExitCode, 0u);
            reports.push_back(Report{s.currentState, s.checkPoint, s.waitHint, s.controlsAccepted, s.exitCode});
        }
        for (bool registered : fake_.afterRegistration) EXPECT_TRUE(registered);
        return reports;
    }
    // The identifiers of the events written, in order.
    std::vector<uint32_t> EventIds() const {
        std::vector<uint32_t> ids;
        for (const FakeEvent& event : fake_.events) ids.push_back(event.id);
        return ids;
    }

    TempDir dir_;
    StatusPlatform fake_;
    const Platform platform_ = fake_.Interfaces();
    ScopedLog log_;
    std::string ini_;
};

struct RunCase {
    const char* name;
    bool withSchedule;
    std::vector<Control> controls;  // the manager's requests, controls[i] during sleep i
    std::vector<Report> reports;
    size_t sleeps;
    std::string logLine;  // a line the log holds; "": the log stays empty
    std::vector<uint32_t> events;  // no machinery failure (0): the schedule loaded, or the load's message
};

// A stop arrives while the worker sleeps: stop-pending at once, stopped only after
// that sleep, with no pass in between. With unit=1 the task is due at every pass,
// so a pass after the stop would start it once more.
TEST_F(ServiceRuntimeTest, RunsReportTheirStatesToTheManager) {
    const Report stopPending{kServiceStopPending, 3, 0, kServiceAcceptStop, 0};
    const std::vector<RunCase> cases = {
        {"normal start and stop", true, {Control::kStop},
         {kStartPendingFirst, kStartPendingSecond, kRunning, stopPending, Stopped(0)}, 1, "", {100}},
        {"interrogation while running resends running", true, {Control::kInterrogate, Control::kStop},
         {kStartPendingFirst, kStartPendingSecond, kRunning, kRunning, stopPending, Stopped(0)}, 2, "", {100}},
        {"missing configuration goes from start-pending straight to stopped", false, {},
         {kStartPendingFirst, kStartPendingSecond, Stopped(kFileNotFound)}, 0, "ini file load error : [" + ini_ + "]\n",
         {101}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceRuntime runtime(platform_);
        fake_.serviceCallbacks = nullptr;
        fake_.statusReports.clear();
        fake_.afterRegistration.clear();
        fake_.sleeps.clear();
        fake_.started.clear();
        fake_.events.clear();
        std::remove(log_.Path().c_str());
        if (c.withSchedule) {
            WriteFile(ini_, "unit=1\n+task=1,0,x\n");
            fake_.fileTimes[ini_] = FileTimes{1, 1, 1};
        } else {
            std::remove(ini_.c_str());
            fake_.fileTimes.erase(ini_);
        }
        size_t startedAtStop = 0;
        fake_.onSleep = [&](uint32_t) {
            size_t sleep = fake_.sleeps.size() - 1;
            if (sleep >= c.controls.size()) return;
            SendControl(fake_, c.controls[sleep]);
            if (c.controls[sleep] != Control::kStop) return;
            startedAtStop = fake_.started.size();
            EXPECT_EQ(runtime.Status().currentState, kServiceStopPending);
        };

        RunService(runtime);

        EXPECT_EQ(Reports(), c.reports);
        EXPECT_EQ(fake_.sleeps.size(), c.sleeps);
        EXPECT_EQ(fake_.started.size(), startedAtStop);
        EXPECT_EQ(EventIds(), c.events);
        if (c.logLine.empty()) {
            EXPECT_EQ(log_.Text(), "");
        } else {
            EXPECT_NE(log_.Text().find(c.logLine), std::string::npos) << log_.Text();
        }
    }
}

// A stop asked for while the service starts is held until a report accepts it:
// stop-pending follows running, and the worker sees no stop before then. A service
// that never runs drops it, and a stopped service takes no stop at all.
TEST_F(ServiceRuntimeTest, StopWhileStartingWaitsForRunning) {
    struct Case {
        const char* name;
        bool withSchedule;
        int refuseReport;
        std::vector<Report> reports;
    };
    const std::vector<Case> cases = {
        {"schedule loads", true, 0,
         {kStartPendingFirst, kStartPendingSecond, kRunning, Report{kServiceStopPending, 3, 0, kServiceAcceptStop, 0},
          Stopped(0)}},
        {"no schedule", false, 0, {kStartPendingFirst, kStartPendingSecond, Stopped(kFileNotFound)}},
        {"running refused", true, 3, {kStartPendingFirst, kStartPendingSecond, Stopped(kInvalidHandle)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceRuntime runtime(platform_);
        fake_.serviceCallbacks = nullptr;
        fake_.statusReports.clear();
        fake_.afterRegistration.clear();
        fake_.sleeps.clear();
        fake_.refuseReport = c.refuseReport;
        if (c.withSchedule) {
            WriteFile(ini_, "unit=1\n+task=1,0,x\n");
            fake_.fileTimes[ini_] = FileTimes{1, 1, 1};
        } else {
            std::remove(ini_.c_str());
            fake_.fileTimes.erase(ini_);
        }
        // The worker reads the schedule's stamps between its start-pending and running reports.
        bool sent = false;
        fake_.onReadFileTimes = [&](const char*) {
            if (sent) return;
            sent = true;
            SendControl(fake_, Control::kStop);
            EXPECT_FALSE(runtime.Stop().Requested());
            EXPECT_EQ(runtime.Status().currentState, kServiceStartPending);
            EXPECT_EQ(fake_.statusReports.size(), 2u);
        };

        RunService(runtime);
        SendControl(fake_, Control::kStop);

        EXPECT_TRUE(sent);
        EXPECT_EQ(Reports(), c.reports);
        EXPECT_TRUE(fake_.sleeps.empty());
        EXPECT_TRUE(fake_.started.empty());
        fake_.onReadFileTimes = nullptr;
    }
}

// A refused report writes an error event, ends the worker, and its code
// becomes the exit code of the final stopped report.
TEST_F(ServiceRuntimeTest, RefusedStatusReportEndsTheWorkerWithAnErrorEvent) {
    struct Case {
        const char* name;
        int refuseReport;
        bool eventSourceFails;
        std::vector<Report> sent;
        int fileChecks;  // captures of the configuration's stamps: before and after the first load, then the worker's
    };
    const std::vector<Case> cases = {
        {"first start-pending", 1, false, {Stopped(kInvalidHandle)}, 0},
        {"worker's start-pending", 2, false, {kStartPendingFirst, Stopped(kInvalidHandle)}, 0},
        {"running", 3, false, {kStartPendingFirst, kStartPendingSecond, Stopped(kInvalidHandle)}, 3},
        {"running, no event source", 3, true, {kStartPendingFirst, kStartPendingSecond, Stopped(kInvalidHandle)}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceRuntime runtime(platform_);
        fake_.serviceCallbacks = nullptr;
        fake_.statusReports.clear();
        fake_.afterRegistration.clear();
        fake_.events.clear();
        fake_.refuseReport = c.refuseReport;
        if (c.eventSourceFails) fake_.Fail(FakeCall::WriteErrorEvent, 1722);
        int checksBefore = fake_.Calls(FakeCall::ReadFileTimes);
        fake_.onSleep = [&runtime](uint32_t) { StopWorker(runtime); };

        RunService(runtime);

        EXPECT_EQ(Reports(), c.sent);
        EXPECT_EQ(fake_.Calls(FakeCall::ReadFileTimes) - checksBefore, c.fileChecks);
        EXPECT_TRUE(fake_.sleeps.empty());
        EXPECT_TRUE(fake_.started.empty());
        EXPECT_EQ(runtime.StopExitCode(), static_cast<int32_t>(kInvalidHandle));
        // The schedule loaded before the running report was refused.
        std::vector<FakeEvent> machinery;
        for (const FakeEvent& event : fake_.events) {
            EXPECT_EQ(event.id, c.fileChecks > 0 && event.id != 0 ? kEventScheduleLoaded : 0u);
            if (event.id == 0) machinery.push_back(event);
        }
        if (c.eventSourceFails) {
            EXPECT_TRUE(machinery.empty());
        } else {
            ASSERT_EQ(machinery.size(), 1u);
            EXPECT_EQ(machinery[0].source, "Morvane");
            EXPECT_EQ(machinery[0].first, "Morvane error: 6");
            EXPECT_EQ(machinery[0].second, "SetServiceStatus");
            EXPECT_EQ(machinery[0].code, 6u);
        }
        fake_.Heal(FakeCall::WriteErrorEvent);
    }
}

TEST_F(ServiceRuntimeTest, FailedHandlerRegistrationReturnsWithoutAnyReport) {
    fake_.Fail(FakeCall::RegisterControlHandler, 1063);
    ServiceRuntime runtime(platform_);
    RunService(runtime);
    EXPECT_TRUE(fake_.statusReports.empty());
    EXPECT_TRUE(fake_.afterRegistration.empty());
    EXPECT_EQ(fake_.Calls(FakeCall::ReadFileTimes), 0);
}

TEST_F(ServiceRuntimeTest, ConsoleModeReportsNothingAndWritesNoEvent) {
    ScopedConsole console;
    ServiceRuntime runtime(platform_);
    EXPECT_TRUE(runtime.ReportStatus(kServiceRunning, kNoError, 0));
    runtime.ReportErrorEvent("SetServiceStatus", 5);
    EXPECT_TRUE(fake_.statusReports.empty());
    EXPECT_TRUE(fake_.events.empty());
    EXPECT_EQ(runtime.StopExitCode(), 0);
}

// Through the system's own event log the event keeps its code as the stop exit code.
TEST(ServiceRuntimeRealPlatform, ErrorEventRecordsItsCodeAsStopExitCode) {
    const Platform platform = SystemPlatform();
    ServiceRuntime runtime(platform);
    EXPECT_TRUE(platform.events.WriteErrorEvent("Morvane", "Morvane error: 0", "service runtime test", 0, nullptr));
    runtime.ReportErrorEvent("service runtime test", 5);
    EXPECT_EQ(runtime.StopExitCode(), 5);
}

struct StartUpFailureCase {
    const char* name;
    std::function<void(StatusPlatform&, const std::string& ini)> arrange;
    std::vector<Report> sent;
};

// A worker that cannot start stops the service with the system's code of the step
// that failed; a normal stop keeps the code of an earlier error event.
TEST_F(ServiceRuntimeTest, FinalStoppedReportCarriesTheStartUpFailuresCode) {
    // Stamps refused for good: the device is not ready. (A file that another process
    // holds is no failure: it is waited for, and the service runs meanwhile.)
    const uint32_t notReady = 21;
    const std::vector<StartUpFailureCase> cases = {
        {"no schedule",
         [](StatusPlatform& p, const std::string& ini) {
             std::remove(ini.c_str());
             p.fileTimes.erase(ini);
         },
         {kStartPendingFirst, kStartPendingSecond, Stopped(kFileNotFound)}},
        {"load failed, stamps readable: memory ran out",
         [](StatusPlatform&, const std::string& ini) { std::remove(ini.c_str()); },
         {kStartPendingFirst, kStartPendingSecond, Stopped(OutOfMemoryErrorCode())}},
        {"schedule's stamps unreadable",
         [notReady](StatusPlatform& p, const std::string&) { p.Fail(FakeCall::ReadFileTimes, notReady); },
         {kStartPendingFirst, kStartPendingSecond, Stopped(notReady)}},
        {"schedule held by another process: running, with an empty schedule",
         [](StatusPlatform& p, const std::string&) { p.Fail(FakeCall::ReadFileTimes, kFakeSharingViolation); },
         {kStartPendingFirst, kStartPendingSecond, kRunning, Stopped(0)}},
        // The code is taken after the message is logged: the failed log leaves it as it was.
        {"schedule's stamps unreadable, the log failing too",
         [notReady](StatusPlatform& p, const std::string&) {
             p.Fail(FakeCall::ReadFileTimes, notReady);
             p.Fail(FakeCall::OpenLogFile, kAccessDenied);
         },
         {kStartPendingFirst, kStartPendingSecond, Stopped(notReady)}},
        {"running refused, event log failing too",
         [](StatusPlatform& p, const std::string&) {
             p.refuseReport = 3;
             p.Fail(FakeCall::WriteErrorEvent, 1722);
         },
         {kStartPendingFirst, kStartPendingSecond, Stopped(kInvalidHandle)}},
        {"normal stop after a refused interrogation",
         [](StatusPlatform& p, const std::string&) {
             p.refuseReport = 4;
             p.onSleep = [&p](uint32_t) {
                 if (p.sleeps.size() == 1) SendControl(p, Control::kInterrogate);
                 if (p.sleeps.size() == 2) SendControl(p, Control::kStop);
             };
         },
         {kStartPendingFirst, kStartPendingSecond, kRunning, Report{kServiceStopPending, 3, 0, kServiceAcceptStop, 0},
          Stopped(kInvalidHandle)}},
    };
    for (const StartUpFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        StatusPlatform fresh;
        fresh.executablePath = fake_.executablePath;
        WriteFile(ini_, "+task=1,0,x\n");
        fresh.fileTimes[ini_] = FileTimes{1, 1, 1};
        const Platform platform = fresh.Interfaces();
        ServiceRuntime runtime(platform);
        fresh.onSleep = [&runtime](uint32_t) { StopWorker(runtime); };
        c.arrange(fresh, ini_);

        RunService(runtime);

        std::vector<Report> reports;
        for (const ServiceStatus& s : fresh.statusReports) {
            reports.push_back(Report{s.currentState, s.checkPoint, s.waitHint, s.controlsAccepted, s.exitCode});
        }
        EXPECT_EQ(reports, c.sent);
        EXPECT_EQ(runtime.ExitCode(), c.sent.back().exitCode);
    }
}

}  // namespace

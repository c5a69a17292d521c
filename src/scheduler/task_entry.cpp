#include "scheduler/task_entry.h"

#include <cstring>

#include "foundation/base_path.h"
#include "foundation/console.h"
#include "foundation/limits.h"
#include "foundation/log.h"
#include "scheduler/command_path.h"
#include "scheduler/leading_number.h"
#include "scheduler/task_table.h"

namespace {

bool InRange(int64_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

// The interval field: a count of units, or B (once after the service starts,
// not after a reload) or I (once after every load).
bool ReadInterval(const char* value, int32_t unit, bool reload, TaskEntry* entry) {
    char first = value[0];
    entry->bootOnly = first == 'B' || first == 'b';
    if (entry->bootOnly) {
        entry->interval = 0;
        entry->flags = reload ? TaskTable::kRunOnce | TaskTable::kHasRun : TaskTable::kRunOnce;
        return true;
    }
    if (first == 'I' || first == 'i') {
        entry->interval = 0;
        entry->flags = TaskTable::kRunOnce;
        return true;
    }
    int64_t seconds = LeadingNumber(value) * unit;
    if (!InRange(seconds, kMinIntervalSeconds, kMaxIntervalSeconds)) {
        ConsoleEcho(LogMessage(kMsgIntervalError, ClampToInt32(seconds), value));
        return false;
    }
    entry->interval = static_cast<int32_t>(seconds);
    entry->flags = 0;
    return true;
}

bool ReadDelay(const char* field, const char* value, int32_t unit, TaskEntry* entry) {
    int64_t seconds = LeadingNumber(field) * unit;
    if (!InRange(seconds, kMinDelaySeconds, kMaxDelaySeconds)) {
        ConsoleEcho(LogMessage(kMsgDelayError, ClampToInt32(seconds), value));
        return false;
    }
    entry->delay = static_cast<int32_t>(seconds);
    return true;
}

bool ResolveInto(const char* command, const char* value, TaskEntry* entry) {
    PathStyle style = SystemPathStyle();
    // An absolute command needs no base path, and must not depend on finding one.
    if (IsAbsoluteCommand(command, style)) {
        entry->command = command;
        return true;
    }
    const int size = SystemPathSize() < kResolvedCommandSize ? SystemPathSize() : kResolvedCommandSize;
    switch (ResolveCommand(command, ModuleBasePath(), style, entry->resolved, size)) {
    case CommandResolution::kAsWritten:
        entry->command = command;
        return true;
    case CommandResolution::kResolved:
        entry->command = entry->resolved;
        return true;
    case CommandResolution::kNoModulePath:
        ConsoleEcho(LogMessage(kMsgNoModulePath, value));
        return false;
    case CommandResolution::kTooLong:
        ConsoleEcho(LogMessage(kMsgCommandTooLong, value));
        return false;
    }
    return false;
}

// A command line the launcher would refuse is refused here, once, rather than at every start.
bool ReadCommand(const char* command, const char* value, TaskEntry* entry) {
    if (!ResolveInto(command, value, entry)) return false;
    if (std::strlen(entry->command) < static_cast<size_t>(kCommandLineSize)) return true;
    ConsoleEcho(LogMessage(kMsgCommandLineTooLong, value));
    return false;
}

}  // namespace

bool ReadTaskEntry(const char* value, int32_t unit, bool reload, TaskEntry* entry) {
    if (!ReadInterval(value, unit, reload, entry)) return false;
    const char* delayComma = std::strchr(value, ',');
    if (!delayComma) {
        ConsoleEcho(LogMessage(kMsgNoDelay, value));
        return false;
    }
    if (!ReadDelay(delayComma + 1, value, unit, entry)) return false;
    const char* commandComma = std::strchr(delayComma + 1, ',');
    if (!commandComma) {
        ConsoleEcho(LogMessage(kMsgNoCommand, value));
        return false;
    }
    return ReadCommand(commandComma + 1, value, entry);
}

int32_t ReadUnit(const char* value) {
    int64_t seconds = LeadingNumber(value);
    if (!InRange(seconds, kMinUnitSeconds, kMaxUnitSeconds)) {
        ConsoleEcho(LogMessage(kMsgUnitError, ClampToInt32(seconds), value));
        return TaskTable::kDefaultUnit;
    }
    return static_cast<int32_t>(seconds);
}

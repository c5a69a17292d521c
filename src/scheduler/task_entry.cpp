#include "scheduler/task_entry.h"

#include <cstdarg>
#include <cstring>

#include "foundation/base_path.h"
#include "foundation/limits.h"
#include "foundation/message_sink.h"
#include "scheduler/command_path.h"
#include "scheduler/leading_number.h"
#include "scheduler/task_table.h"

namespace {

void Refuse(EntryMessages messages, const char* format, ...) MORVANE_PRINTF(2, 3);

// The entry's one message.
void Refuse(EntryMessages messages, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    ReportMessageV(messages.sink, MessageKind::kTable, messages.line, format, arguments);
    va_end(arguments);
}

bool InRange(int64_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

// The interval field: a count of units, or B (once after the service starts,
// not after a reload) or I (once after every load).
bool ReadInterval(const char* value, int32_t unit, bool reload, EntryMessages messages, TaskEntry* entry) {
    // Only the first character decides, so "Boot,0,cmd" counts as a B task.
    char first = value[0];
    entry->bootOnly = first == 'B' || first == 'b';
    if (entry->bootOnly) {
        entry->interval = 0;
        // kSpent also marks, for TaskTable::TakePrepared, the B tasks to pair with those of the
        // previous schedule.
        entry->flags = reload ? TaskTable::kSpent : TaskTable::kPending;
        return true;
    }
    if (first == 'I' || first == 'i') {
        entry->interval = 0;
        entry->flags = TaskTable::kPending;
        return true;
    }
    // Under a unit of 60, "5,10,cmd" gives an interval of 300 seconds here and a delay of 600 in
    // ReadDelay.
    int64_t seconds = LeadingNumber(value) * unit;
    if (!InRange(seconds, kMinIntervalSeconds, kMaxIntervalSeconds)) {
        Refuse(messages, kMsgIntervalError, ClampToInt32(seconds), value);
        return false;
    }
    entry->interval = static_cast<int32_t>(seconds);
    entry->flags = TaskTable::kPeriodic;
    return true;
}

bool ReadDelay(const char* field, const char* value, int32_t unit, EntryMessages messages, TaskEntry* entry) {
    int64_t seconds = LeadingNumber(field) * unit;
    if (!InRange(seconds, kMinDelaySeconds, kMaxDelaySeconds)) {
        Refuse(messages, kMsgDelayError, ClampToInt32(seconds), value);
        return false;
    }
    entry->delay = static_cast<int32_t>(seconds);
    return true;
}

bool ResolveInto(const char* command, const char* value, KeptBasePath& basePath, EntryMessages messages,
                 TaskEntry* entry) {
    PathStyle style = SystemPathStyle();
    // An absolute command needs no base path, and must not depend on finding one.
    if (IsAbsoluteCommand(command, style)) {
        entry->command = command;
        return true;
    }
    const int size = SystemPathSize() < kResolvedCommandSize ? SystemPathSize() : kResolvedCommandSize;
    switch (ResolveCommand(command, basePath.Get(), style, entry->resolved, size)) {
    case CommandResolution::kAsWritten:
        entry->command = command;
        return true;
    case CommandResolution::kResolved:
        entry->command = entry->resolved;
        return true;
    case CommandResolution::kNoModulePath:
        Refuse(messages, kMsgNoModulePath, value);
        return false;
    case CommandResolution::kTooLong:
        Refuse(messages, kMsgCommandTooLong, value);
        return false;
    }
    return false;
}

// A command line the launcher would refuse is refused here, once, rather than at every start.
bool ReadCommand(const char* command, const char* value, KeptBasePath& basePath, EntryMessages messages,
                 TaskEntry* entry) {
    if (!ResolveInto(command, value, basePath, messages, entry)) return false;
    if (std::strlen(entry->command) < static_cast<size_t>(kCommandLineSize)) return true;
    Refuse(messages, kMsgCommandLineTooLong, value);
    return false;
}

}  // namespace

bool ReadTaskEntry(const char* value, int32_t unit, bool reload, KeptBasePath& basePath, EntryMessages messages,
                   TaskEntry* entry) {
    if (!ReadInterval(value, unit, reload, messages, entry)) return false;
    const char* delayComma = std::strchr(value, ',');
    if (!delayComma) {
        Refuse(messages, kMsgNoDelay, value);
        return false;
    }
    if (!ReadDelay(delayComma + 1, value, unit, messages, entry)) return false;
    const char* commandComma = std::strchr(delayComma + 1, ',');
    if (!commandComma) {
        Refuse(messages, kMsgNoCommand, value);
        return false;
    }
    return ReadCommand(commandComma + 1, value, basePath, messages, entry);
}

int32_t ReadUnit(const char* value, EntryMessages messages) {
    int64_t seconds = LeadingNumber(value);
    if (!InRange(seconds, kMinUnitSeconds, kMaxUnitSeconds)) {
        Refuse(messages, kMsgUnitError, ClampToInt32(seconds), value);
        // The table's loader assigns the result in any case, so a refused unit puts the default in
        // force, not the unit set before.
        return TaskTable::kDefaultUnit;
    }
    return static_cast<int32_t>(seconds);
}

int32_t ReadSplay(const char* value, int32_t unit, EntryMessages messages) {
    int64_t seconds = LeadingNumber(value) * unit;
    if (!InRange(seconds, kMinSplaySeconds, kMaxSplaySeconds)) {
        Refuse(messages, kMsgSplayError, ClampToInt32(seconds), value);
        return 0;
    }
    return static_cast<int32_t>(seconds);
}

int32_t ReadHeartbeat(const char* value, EntryMessages messages) {
    int64_t hours = LeadingNumber(value);
    if (!InRange(hours, kMinHeartbeatHours, kMaxHeartbeatHours)) {
        Refuse(messages, kMsgHeartbeatError, ClampToInt32(hours), value);
        return 0;
    }
    return static_cast<int32_t>(hours);
}

OverlapPolicy ReadOverlap(const char* value, EntryMessages messages) {
    if (std::strcmp(value, kOverlapSkip) == 0) return OverlapPolicy::kSkip;
    if (std::strcmp(value, kOverlapAllow) != 0) Refuse(messages, kMsgOverlapError, value);
    return OverlapPolicy::kAllow;
}

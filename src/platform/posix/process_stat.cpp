// May include: <fcntl.h>, <unistd.h>. A process's state and start time, read from
// /proc/PID/stat: the name in field 2 may hold blanks and parentheses, so the
// fields are counted from its last ')'.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/process_ends.h"

namespace {

constexpr int kStatPathSize = 32;
constexpr int kStatSize = 1024;   // the fields after the name take a few hundred bytes
constexpr int kStartTimeField = 22;
constexpr int kStateField = 3;    // the first after the name
constexpr int64_t kMillisecondsPerSecond = 1000;

// The text of /proc/PID/stat, terminated; false when the process is gone.
bool ReadStatText(pid_t pid, char* text) {
    char path[kStatPathSize];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    ssize_t length = read(descriptor, text, kStatSize - 1);
    close(descriptor);
    if (length <= 0) return false;
    text[length] = '\0';
    return true;
}

// The field at number (counted as /proc counts them), the name's end being the
// ')' before the state field.
const char* FieldAfterName(const char* nameEnd, int number) {
    if (nameEnd[1] != ' ') return nullptr;
    const char* at = nameEnd + 2;
    for (int field = kStateField; field < number; ++field) {
        at = std::strchr(at, ' ');
        if (!at) return nullptr;
        ++at;
    }
    return *at != '\0' ? at : nullptr;
}

}  // namespace

bool ReadProcessStat(pid_t pid, ProcessStat* stat) {
    if (pid <= 0) return false;
    char text[kStatSize];
    if (!ReadStatText(pid, text)) return false;
    const char* nameEnd = std::strrchr(text, ')');
    if (!nameEnd) return false;
    const char* state = FieldAfterName(nameEnd, kStateField);
    const char* start = FieldAfterName(nameEnd, kStartTimeField);
    long long ticks = 0;
    if (!state || !start || std::sscanf(start, "%lld", &ticks) != 1) return false;
    stat->state = *state;
    stat->startTicks = ticks;
    return true;
}

int64_t StartTicksToSteadyMilliseconds(int64_t ticks) {
    static const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    return ticksPerSecond > 0 ? ticks * kMillisecondsPerSecond / ticksPerSecond : 0;
}

// May include: nothing of the system's. Status records as notify messages.
#include "platform/posix/notify_message.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Builds the message piece by piece in the caller's buffer, with one running count of the
// characters used. FormatNotifyMessage starts the count at 0, AppendStatusLine adds the state's
// words and numbers, and the timeout comes last. The first piece that does not fit stops all later
// ones and makes the result false; the buffer may then hold a partial text.
constexpr unsigned long long kMicrosecondsPerMillisecond = 1000;

struct StateWords {
    uint32_t state;
    const char* assignment;  // the state's own line, or ""
    const char* name;
};

constexpr StateWords kStateWords[] = {
    {kServiceStartPending, "", "start-pending"},
    {kServiceRunning, "READY=1\n", "running"},
    {kServiceStopPending, "STOPPING=1\n", "stop-pending"},
    {kServiceStopped, "", "stopped"},
};

const StateWords* WordsOf(uint32_t state) {
    for (const StateWords& words : kStateWords) {
        if (words.state == state) return &words;
    }
    return nullptr;
}

// Appends to buffer at *used; false once the text no longer fits.
bool Append(char* buffer, int size, int* used, const char* format, ...) __attribute__((format(printf, 4, 5)));

bool Append(char* buffer, int size, int* used, const char* format, ...) {
    if (*used >= size) return false;
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(buffer + *used, static_cast<size_t>(size - *used), format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the whole text needs, without its terminator. With 10 bytes
    // left, 9 characters fit, while a result of 10 means the text was cut; the count then stays
    // where it was.
    if (written < 0 || written >= size - *used) return false;
    *used += written;
    return true;
}

bool AppendStatusLine(const ServiceStatus& status, char* buffer, int size, int* used) {
    // A state outside the table gives null and is reported by its number, with no assignment line
    // before STATUS=.
    const StateWords* words = WordsOf(status.currentState);
    bool fits = words ? Append(buffer, size, used, "%sSTATUS=%s", words->assignment, words->name)
                      : Append(buffer, size, used, "STATUS=state %u", status.currentState);
    fits = fits && Append(buffer, size, used, ", checkpoint %u", status.checkPoint);
    if (status.currentState != kServiceStopped) return fits;
    fits = fits && Append(buffer, size, used, ", exit code %u", status.exitCode);
    if (status.exitCode != kNoError) fits = fits && Append(buffer, size, used, "\nERRNO=%u", status.exitCode);
    return fits;
}

}  // namespace

bool FormatNotifyMessage(const ServiceStatus& status, char* buffer, int size) {
    if (size <= 0) return false;
    buffer[0] = '\0';
    int used = 0;
    bool fits = AppendStatusLine(status, buffer, size, &used);
    if (fits && status.waitHint != 0) {
        // The unsigned long long factor gives the product the type that %llu expects; a hint of
        // 3000 is sent as 3000000.
        fits = Append(buffer, size, &used, "\nEXTEND_TIMEOUT_USEC=%llu",
                      status.waitHint * kMicrosecondsPerMillisecond);
    }
    return fits;
}

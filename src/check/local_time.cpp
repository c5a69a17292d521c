/*
 * Turns seconds since 1970 into text in the caller's buffer, which is also the return value, so a
 * call can stand directly as an argument.
 */
#include "check/local_time.h"

#include <cstdio>
#include <ctime>

#include "check/status_texts.h"

char* FormatLocalTime(int64_t seconds, char* buffer, int size) {
    std::time_t time = static_cast<std::time_t>(seconds);
    // The status word is the process's only thread: the shared result is safe here.
    const std::tm* local = std::localtime(&time);
    // strftime gives 0 when the text does not fit and leaves the buffer's content undefined, so it
    // is overwritten.
    if (!local || std::strftime(buffer, static_cast<size_t>(size), kLocalTimeFormat, local) == 0) {
        std::snprintf(buffer, static_cast<size_t>(size), "?");
    }
    return buffer;
}

char* FormatUtcTime(int64_t seconds, char* buffer, int size) {
    std::time_t time = static_cast<std::time_t>(seconds);
    const std::tm* utc = std::gmtime(&time);
    if (!utc || std::strftime(buffer, static_cast<size_t>(size), kUtcTimeFormat, utc) == 0) {
        std::snprintf(buffer, static_cast<size_t>(size), "?");
    }
    return buffer;
}

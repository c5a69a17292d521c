// %%NAME%% references to the values of earlier entries.
#include <cstring>

#include "config/config_messages.h"
#include "config/config_reader.h"
#include "foundation/message_sink.h"

namespace {

bool IsPercentPair(const char* p) {
    return p[0] == '%' && p[1] == '%';
}

// The length, cut to the room that is left (never below 0).
int Fitting(size_t length, int room) {
    if (room <= 0) return 0;
    return length < static_cast<size_t>(room) ? static_cast<int>(length) : room;
}

// Replaces buffer[start, end) by replacement in place, keeping the whole text
// within size - 1 characters.
void Splice(char* buffer, int size, int start, const char* end, const char* replacement) {
    const int room = size - 1;
    if (start > room) start = room;
    const int replacementLength = Fitting(std::strlen(replacement), room - start);
    const int tailStart = start + replacementLength;
    const int tailLength = Fitting(std::strlen(end), room - tailStart);
    // The tail moves first: its old place may lie where the replacement goes.
    std::memmove(buffer + tailStart, end, static_cast<size_t>(tailLength));
    std::memcpy(buffer + start, replacement, static_cast<size_t>(replacementLength));
    buffer[tailStart + tailLength] = '\0';
}

}  // namespace

bool ConfigReader::ExpandReference(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return false;
    const char* p = buffer;
    while (*p != '\0') {
        if (!IsPercentPair(p)) {
            ++p;
            continue;
        }
        char name[kKeySize];
        const char* stopped = ReadToken(p + 2, name, kKeySize, '%');
        if (IsPercentPair(stopped)) {
            const int entry = keyIndex_.Find(keys_, name);
            if (entry >= 0) {
                Splice(buffer, size, static_cast<int>(p - buffer), stopped + 2, values_.CStr(entry));
                return true;
            }
        }
        // Reading may have stopped at the terminating zero: never step past it.
        if (*stopped == '\0') break;
        p = stopped + 1;
    }
    return false;
}

// Each %%NAME%% that names no key stays in the value as written: a check says so.
void ConfigReader::NoteUnresolvedReferences(const char* value) {
    const char* p = std::strstr(value, "%%");
    while (p != nullptr) {
        char name[kKeySize];
        const char* stopped = ReadToken(p + 2, name, kKeySize, '%');
        if (!IsPercentPair(stopped)) {
            p = *stopped == '\0' ? nullptr : std::strstr(stopped + 1, "%%");
            continue;
        }
        if (keyIndex_.Find(keys_, name) < 0) ReportMessage(sink_, MessageKind::kCheckWarning, line_, kUnresolvedReferenceWarning, name);
        p = std::strstr(stopped + 2, "%%");
    }
}

void ConfigReader::ExpandReferences(const char* key, char* value, int size) {
    int replaced = 0;
    while (ExpandReference(value, size)) {
        if (++replaced == kMaxReferenceReplacements) {
            ReportMessage(sink_, MessageKind::kReader, line_, kReferenceLoopError, key, value);
            return;
        }
    }
}

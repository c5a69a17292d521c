// May include: nothing. The platform's reading of "a command line" into program words.
#include "platform/posix/command_line_words.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char* Repeat(char c, int times, char* out) {
    for (int i = 0; i < times; ++i) *out++ = c;
    return out;
}

// Copies one word from read to *write and returns where it ended (at a blank
// or the terminating zero). The copy is never longer than what it reads, so it
// may be made in place.
const char* CopyWord(const char* read, char** write) {
    char* out = *write;
    bool quoted = false;
    for (;;) {
        int backslashes = 0;
        while (*read == '\\') {
            ++backslashes;
            ++read;
        }
        if (*read == '"') {
            out = Repeat('\\', backslashes / 2, out);
            if (backslashes % 2 != 0) {
                *out++ = '"';
            } else {
                quoted = !quoted;
            }
            ++read;
            continue;
        }
        out = Repeat('\\', backslashes, out);
        if (*read == '\0' || (!quoted && IsBlank(*read))) break;
        *out++ = *read++;
    }
    *write = out;
    return read;
}

}  // namespace

int SplitCommandWords(char* line, char** words, int capacity) {
    const char* read = line;
    char* write = line;
    int count = 0;
    for (;;) {
        while (IsBlank(*read)) ++read;
        if (*read == '\0') break;
        if (count + 1 >= capacity) return -1;
        words[count++] = write;
        read = CopyWord(read, &write);
        // Step over the blank that ended the word before the word's terminator may overwrite it.
        if (*read != '\0') ++read;
        *write++ = '\0';
    }
    if (capacity < 1) return -1;
    words[count] = nullptr;
    return count;
}

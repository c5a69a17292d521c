// May include: nothing. The platform's reading of "a command line" into program words.
#include "platform/command_line_words.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// The launcher's own reading of a word, on a copy made in program.
bool FirstCommandWord(const char* line, char* program, int size) {
    const size_t length = std::strlen(line);
    if (size <= 0 || length >= static_cast<size_t>(size)) return false;
    std::memcpy(program, line, length + 1);
    const char* read = program;
    while (IsBlank(*read)) ++read;
    if (*read == '\0') return false;
    char* write = program;
    CopyWord(read, &write);
    *write = '\0';
    return true;
}

CommandWords::~CommandWords() {
    std::free(words_);
    std::free(line_);
}

int CommandWords::Read(const char* commandLine) {
    const size_t length = std::strlen(commandLine);
    line_ = static_cast<char*>(std::malloc(length + 1));
    // A line of n characters holds at most n / 2 + 1 words, then the null pointer.
    int capacity = static_cast<int>(length / 2 + 2);
    words_ = static_cast<char**>(std::malloc(sizeof(char*) * static_cast<size_t>(capacity)));
    if (!line_ || !words_) return ENOMEM;
    std::memcpy(line_, commandLine, length + 1);
    count_ = SplitCommandWords(line_, words_, capacity);
    if (count_ <= 0) {
        count_ = 0;
        return EINVAL;
    }
    return 0;
}

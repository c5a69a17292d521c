#include "scheduler/command_path.h"

#include <cstring>

#include "foundation/ascii.h"

namespace {

constexpr char kQuote = '"';

char Separator(PathStyle style) {
    return style == PathStyle::kWindows ? '\\' : '/';
}

// Length of the directory part of basePath, its last separator included; 0 when there is none.
int DirectoryLength(const char* basePath, PathStyle style) {
    const char* last = std::strrchr(basePath, Separator(style));
    return last ? static_cast<int>(last - basePath) + 1 : 0;
}

bool HasBlank(const char* text, int length) {
    for (int i = 0; i < length; ++i) {
        if (IsBlank(text[i])) return true;
    }
    return false;
}

int FirstWordLength(const char* command) {
    int length = 0;
    while (command[length] != '\0' && !IsBlank(command[length])) ++length;
    return length;
}

// The pieces of a resolved command line, written one after another.
struct Pieces {
    static constexpr int kMax = 5;
    const char* bytes[kMax];
    int lengths[kMax];
    int count = 0;

    void Add(const char* piece, int length) {
        bytes[count] = piece;
        lengths[count] = length;
        ++count;
    }
    int TotalLength() const {
        int total = 0;
        for (int i = 0; i < count; ++i) total += lengths[i];
        return total;
    }
    void CopyTo(char* out) const {
        for (int i = 0; i < count; ++i) {
            std::memcpy(out, bytes[i], static_cast<size_t>(lengths[i]));
            out += lengths[i];
        }
        *out = '\0';
    }
};

// directory + command. A command that opens with a quote gets the directory inside
// that quote, so the program stays one quoted word; any other command gets quotes
// around its first word when the directory holds a blank.
Pieces RelativeCommandPieces(const char* directory, int directoryLength, const char* command) {
    static const char quote[] = {kQuote};
    Pieces pieces;
    int commandLength = static_cast<int>(std::strlen(command));
    if (command[0] == kQuote) {
        pieces.Add(quote, 1);
        pieces.Add(directory, directoryLength);
        pieces.Add(command + 1, commandLength - 1);
    } else if (!HasBlank(directory, directoryLength)) {
        pieces.Add(directory, directoryLength);
        pieces.Add(command, commandLength);
    } else {
        int programLength = FirstWordLength(command);
        pieces.Add(quote, 1);
        pieces.Add(directory, directoryLength);
        pieces.Add(command, programLength);
        pieces.Add(quote, 1);
        pieces.Add(command + programLength, commandLength - programLength);
    }
    return pieces;
}

}  // namespace

bool IsAbsoluteCommand(const char* command, PathStyle style) {
    // A quoted program is judged by the path inside its quote.
    if (command[0] == kQuote) ++command;
    if (style == PathStyle::kPosix) return command[0] == '/';
    bool unc = command[0] == '\\' && command[1] == '\\';
    bool drive = command[0] != '\0' && command[1] == ':';
    return unc || drive;
}

CommandResolution ResolveCommand(const char* command, const char* basePath, PathStyle style,
                                 char* resolved, int size) {
    if (IsAbsoluteCommand(command, style)) return CommandResolution::kAsWritten;
    int directoryLength = DirectoryLength(basePath, style);
    if (directoryLength == 0) return CommandResolution::kNoModulePath;
    Pieces pieces = RelativeCommandPieces(basePath, directoryLength, command);
    if (pieces.TotalLength() >= size) return CommandResolution::kTooLong;
    pieces.CopyTo(resolved);
    return CommandResolution::kResolved;
}

// Where a task's command is found: as written when it is absolute, otherwise in
// the executable's directory. Never on the system's search path.
#pragma once

#include "platform/path_rules.h"

enum class CommandResolution {
    kAsWritten,     // absolute: the command itself is the command line
    kResolved,      // relative: the resolved buffer holds the command line
    kNoModulePath,  // the base path names no directory
    kTooLong,       // directory and command together do not fit the buffer
};

// Windows: begins with two backslashes, or has ':' as its second character.
// POSIX: begins with '/'. A leading double quote is passed over first.
bool IsAbsoluteCommand(const char* command, PathStyle style);

// Resolves command against the directory of basePath (up to and including its
// last separator) into resolved, size bytes with the terminating zero. When
// that directory holds a blank, the program path is enclosed in double quotes
// so that the system takes it as one word; a command whose program is quoted
// gets the directory inside its quote.
CommandResolution ResolveCommand(const char* command, const char* basePath, PathStyle style,
                                 char* resolved, int size);

// Messages and limits of the configuration reader. Every text goes to the log
// only; input always travels as a %s argument, never as part of a format.
#pragma once

#include "foundation/limits.h"

constexpr char kFileOpenError[] = "File open error : %s\n";
// The line from its '#' on, with the line's own line feed.
constexpr char kIniParseError[] = "Ini perse error : %s\n";
// The key and its value as it stood when the replacements were given up.
constexpr char kReferenceLoopError[] = "Reference loop error : key [%s] : [%s]\n";
// The first kCutLineShown characters of a line longer than a line read: the
// rest of that line is thrown away.
constexpr char kLineTooLongError[] = "Line too long error : %s...\n";
constexpr int kCutLineShown = 40;

// The bytes the reader takes from the file at a time.
constexpr int kReadChunkSize = 4096;

// A value of 1023 bytes holds at most 255 references (the shortest is "%%%%"),
// so even references nested several values deep stay far below this bound;
// only values that refer to each other in a circle reach it.
constexpr int kMaxReferenceReplacements = 1024;

// First size of the key index; it doubles whenever it becomes half full.
constexpr int kKeyIndexInitialSlots = 64;
// The index gives up (and lookups fall back to a scan) rather than grow past this.
constexpr int kKeyIndexMaxSlots = 1 << 28;

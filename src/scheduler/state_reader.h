// Reading the state file back: all of it or nothing.
#pragma once

class FileSystem;

#include <cstdint>

#include "scheduler/state_record.h"

enum class StateOutcome { kRead, kMissing, kUnreadable, kMalformed };

struct StateReadResult {
    StateOutcome outcome;
    uint32_t error;  // kUnreadable: the system's code
    int line;        // kMalformed: the first line at fault, counted from 1
};

// Reads the file at path into record; anything but kRead leaves record empty. A
// file larger than kStateFileSizeLimit is read no further than that and is
// kMalformed, at its first line at fault within the limit or else the line that
// runs past it.
StateReadResult ReadStateFile(FileSystem& files, const char* path, StateRecord* record);

// Reads the file's whole text (length bytes, which may hold zero bytes):
// 0 when it is well formed, else the number of the first line at fault, with record emptied.
// Line ends may be CRLF; empty lines and lines of an unknown first word are skipped.
int ParseState(const char* text, int length, StateRecord* record);

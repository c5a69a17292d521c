// The fuzz targets' one input file: the reader reads files, so each input is
// written to a file on a memory file system (/dev/shm) before it is loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The directory of this process's input file (made on first use, removed at exit).
const std::string& FuzzDirectory();
// The executable's path as the fake platform reports it: DIR/morvane, so that
// the schedule the worker reads is DIR/morvane.ini, the input file.
std::string FuzzExecutablePath();
// Writes the input to DIR/morvane.ini and returns that path.
const std::string& WriteFuzzInput(const uint8_t* data, size_t size);
// Whether the input, as a configuration file, is no text file, which the reader
// refuses whole: a NUL byte without a UTF-16 byte-order mark; with one, bytes
// that do not make UTF-16 lines (an odd length, or no line end as a UTF-16 unit
// while a byte is a line end or the bytes are more than one line of UTF-16 can be).
bool IsNoTextFile(const uint8_t* data, size_t size);
// Writes size bytes to DIR/NAME, aborting when it cannot, and returns that path.
std::string WriteFuzzFile(const char* name, const void* data, size_t size);

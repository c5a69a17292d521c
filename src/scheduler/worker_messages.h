// The worker loop's fixed values and the messages it writes. Input only ever goes in as %s.
#pragma once

#include <cstdint>

// One pass every eighth of a unit, rounded up to whole seconds.
constexpr int32_t kPassesPerUnit = 8;
// A changed file is loaded once its stamps stayed the same across this wait.
constexpr uint32_t kSettleSeconds = 1;
// The system's text for a failed file-stamp capture is read into a buffer of this size.
constexpr int kFileStampErrorTextSize = 256;

// The executable's own path cannot be had: the system's text and code. Written to
// standard output, never to a log that would have no place of its own.
constexpr char kMsgNoExecutablePath[] = "Executable path error : [%s (0x%x)] : the program does not start\n";
constexpr char kMsgIniLoadError[] = "ini file load error : [%s]\n";
constexpr char kMsgIniCheckError[] = "ini file check error : [%s]\n";
constexpr char kMsgExecuteError[] = "Execute error : file [%s] : [%s]\n";
constexpr char kFileStampErrorSeparator[] = " : ";
// Console mode's line for every command started.
constexpr char kConsoleExecLine[] = "Exec [%s]\n";

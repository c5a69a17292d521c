// Fixed sizes shared by every subsystem, in bytes including the terminating zero.
#pragma once

constexpr int kKeySize = 128;
constexpr int kValueSize = 1024;
constexpr int kValueReadSize = 1023;
constexpr int kWordSize = 128;
constexpr int kLineSize = 1024;
constexpr int kCommandLineSize = 512;
constexpr int kPathSize = 260;
// Room for a path of any system the program runs on; each system's own limit is SystemPathSize().
constexpr int kLongPathSize = 4096;
constexpr int kLogMessageSize = 512;
constexpr int kComputerNameSize = 16;
// The system's own name of the computer before it is shaped (a POSIX host name).
constexpr int kHostNameSize = 256;
constexpr int kErrorTextSize = 1024;
constexpr int kLastErrorTextSize = 256;
constexpr int kMaxTasks = 1024;
constexpr int kMaxConditionDepth = 31;

// Fixed names, formats and sizes of the foundation: the fallback file names,
// the extensions of the log and the configuration file, and the form of an error text.
#pragma once

#include "foundation/limits.h"

// The base path while the executable's path cannot be determined (or is too long).
constexpr char kDefaultBasePath[] = "default";
constexpr char kDefaultLogPath[] = "default.log";
constexpr char kLogExtension[] = ".log";
constexpr char kConfigExtension[] = ".ini";

// When a message would take the log past this size, the log becomes the log path
// followed by kOldLogSuffix (replacing an older one) and a new log begins.
constexpr long kLogSizeLimit = 4L * 1024 * 1024;
constexpr char kOldLogSuffix[] = ".1";
constexpr int kOldLogPathSize = kLongPathSize + static_cast<int>(sizeof kOldLogSuffix);
// A log that cannot become the old log takes messages up to this size, then none
// until it can.
constexpr long kLogStuckLimit = 2 * kLogSizeLimit;
// The reason of a log write when the C library gives none.
constexpr char kUnknownLogReason[] = "unknown error";
// What stands for the middle of a message's path (its longest text before its
// last conversion) that the message lost to fit the log.
constexpr char kCutMark[] = "...";
// What a control character other than tab and line feed shows as in logged text.
constexpr char kMaskedControlCharacter = '?';

// The room a base path leaves for a four-character extension (".log", ".ini")
// and the terminating zero: the longest base path is the system's path size less this.
constexpr int kExtensionRoom = static_cast<int>(sizeof kLogExtension);

// "text (0xcode)"; a buffer needs the text's length plus this much room.
constexpr char kLastErrorFormat[] = "%s (0x%x)";
constexpr int kLastErrorRoom = 14;

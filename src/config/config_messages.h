// Messages and limits of the configuration reader. Every text goes to the log
// only; input always travels as a %s argument, never as part of a format.
#pragma once

#include "foundation/limits.h"

constexpr char kFileOpenError[] = "File open error : %s\n";
// The line from its '#' on, with the line's own line feed.
constexpr char kIniParseError[] = "Ini perse error : %s\n";
// The key and its value as it stood when the replacements were given up.
constexpr char kReferenceLoopError[] = "Reference loop error : key [%s] : [%s]\n";
// The first kCutLineShown characters after its leading blanks of a line longer
// than a line read: none of that line is read.
constexpr char kLineTooLongError[] = "Line too long error : %s...\n";
constexpr int kCutLineShown = 40;
// A condition that cannot be read to its end, a directive word in another case,
// or text after #else or #endif: the line from its '#' on, without its line
// feed. Its whole block (of an #else, its branch) is skipped; an #endif still closes its level.
constexpr char kConditionError[] = "Condition error : #%s\n";
// An #elif or another #else after the #else of its level: the line from its '#'
// on, without its line feed, and the line of that #else. The rest of the level is skipped.
constexpr char kBranchAfterElseError[] = "Condition order error : #%s after the #else of line %d\n";
// The file ends inside a level: the line of its #if, once for each level still open.
constexpr char kUnclosedConditionError[] = "Condition not closed error : no #endif for the level opened at line %d\n";
// A tab or another control character inside quotes: the line after its leading
// blanks (the log shows the character as '?'). None of the line is read.
constexpr char kControlInQuotesError[] = "Control character in quotes error : %s\n";
// A UTF-16 line with a character the program's text cannot hold, shown as '?'.
constexpr char kUnconvertibleLineError[] = "Character conversion error : %s\n";
// A file with NUL bytes that is no UTF-16 file: none of it is read.
constexpr char kNotTextError[] = "Not a text file error : %s\n";

// What only a check shows, as warnings: the text after a value that the reader
// drops (a value ends at a blank outside quotes), and a %%NAME%% of no key,
// which stays in the value as written.
constexpr char kDroppedTextWarning[] = "warning : the text after the value is dropped : [%s]\n";
constexpr char kUnresolvedReferenceWarning[] = "warning : no key [%s] : its reference stays as written\n";

// A file that others than root may write, while the program runs as root: the
// path and the reason. None of it is read.
constexpr char kFileAccessError[] = "File access error : %s : %s\n";
// A file that wide groups may write, where access lists rule: read all the same.
constexpr char kFileAccessWarning[] = "File access warning : %s : %s\n";
constexpr char kReasonNotOwnedByRoot[] = "not owned by root";
constexpr char kReasonGroupMayWrite[] = "its group may write it";
constexpr char kReasonOthersMayWrite[] = "others may write it";
constexpr char kReasonOthersMayWriteDirectory[] = "others may write its directory";
constexpr char kReasonWritersUnknown[] = "who may write it cannot be told";
constexpr char kReasonDirectoryWritersUnknown[] = "who may write its directory cannot be told";
constexpr char kReasonWideGroupsMayWrite[] = "Everyone, Users or Authenticated Users may write it";
constexpr char kReasonWideGroupsMayWriteDirectory[] =
    "Everyone, Users or Authenticated Users may write its directory";
// A draft judged as if it stood beside the executable, whose own directory is open to others.
constexpr char kReasonOthersMayWriteOwnDirectory[] = "others may write the directory it lies in now";
constexpr char kReasonWideGroupsMayWriteOwnDirectory[] =
    "Everyone, Users or Authenticated Users may write the directory it lies in now";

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

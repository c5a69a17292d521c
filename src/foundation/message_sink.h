// Where the loader and the worker send their messages: the caller hands them a
// sink, and the sink decides what becomes of each (the log, the console, a
// check's listing, a test's memory).
#pragma once

#include <cstdarg>

#include "foundation/format.h"

enum class MessageKind {
    kReader,     // the reader's own: a file that does not open, a line too long, a parse error, a reference loop
    kTable,      // the task table's: a task or unit entry refused, too many tasks, a load out of memory
    kTaskStart,  // a task whose start failed
    kTaskEnd,    // a task's process that ended with a code other than 0, or by a signal
    kTaskSkip,   // a periodic task's start skipped while its previous start runs
    kStateRead,   // the state file could not be read or was malformed
    kStateWrite,  // the state file could not be written
    kKeepsChanging,  // the configuration file has not settled for a minute: it is not loaded
    kOther,       // the rest: the worker's own steps
    // The reader's that warn rather than refuse: logged as the reader's own are,
    // and a check counts them as warnings (a file that wide groups may write).
    kReaderWarning,
    // What only a check shows, as a warning: a slip the load passes over without
    // a word (text after a value dropped, a reference left as written). The log
    // never gets it.
    kCheckWarning,
};

// A message of a load that the log holds: the reader's or the task table's.
inline bool IsLoadMessage(MessageKind kind) {
    return kind == MessageKind::kReader || kind == MessageKind::kTable || kind == MessageKind::kReaderWarning;
}

// A message that a check counts as a warning, not an error.
inline bool IsWarning(MessageKind kind) {
    return kind == MessageKind::kReaderWarning || kind == MessageKind::kCheckWarning;
}

struct Message {
    MessageKind kind;
    // The line of the file that the message is about, from 1; 0 when it is about no line.
    int line;
    // As the log holds it: formatted, cut and masked, ending with its line feed.
    // It lives only as long as the call that receives it.
    const char* text;
};

// Defined wholly here, so that the class has no key function: test builds with
// RTTI derive from it although the product is built without.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Receive(const Message& message) = 0;
};

// Formats the message as the log holds it and hands it to sink; a message that
// formats to nothing is not handed on.
void ReportMessage(MessageSink& sink, MessageKind kind, int line, const char* format, ...) MORVANE_PRINTF(4, 5);
void ReportMessageV(MessageSink& sink, MessageKind kind, int line, const char* format, va_list arguments)
    MORVANE_PRINTF(4, 0);

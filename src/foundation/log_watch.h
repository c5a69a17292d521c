// What the log file tells of its own failures, to whoever turns them into events:
// the log itself only writes, and gives up no message for a failure.
#pragma once

class LogWatch {
public:
    virtual ~LogWatch() = default;
    // The log at path could not be opened or written: the system's reason. Told at
    // every failure.
    virtual void LogFailed(const char* path, const char* reason) = 0;
    // The log at path could not become oldPath (the system's reason) and takes no
    // message past limit bytes. Told at every message it drops so.
    virtual void LogStuck(const char* path, const char* oldPath, const char* reason, long limit) = 0;
    // The log became the old log: a new one begins.
    virtual void LogRotated() = 0;
};

// A watch that hears nothing: a log that nobody turns into events.
LogWatch& NoLogWatch();

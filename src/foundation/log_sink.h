// The sink of the service and of a console run: the log file, and the console.
#pragma once

#include "foundation/log_watch.h"
#include "foundation/message_sink.h"

struct Platform;

// Writes every message to the log through platform and, in console mode, echoes each
// one to the console except the reader's own, which go to the log only. The log's
// failures go to the watch it was given (none until then).
class LogSink : public MessageSink {
public:
    explicit LogSink(const Platform& platform) : platform_(platform) {}
    void TellFailuresTo(LogWatch& watch) { watch_ = &watch; }
    void Receive(const Message& message) override;

private:
    const Platform& platform_;
    LogWatch* watch_ = &NoLogWatch();
};

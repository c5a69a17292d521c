// The sink of the running service and of a console run: the log file, and the console.
#pragma once

#include "foundation/message_sink.h"

// Writes every message to the log and, in console mode, echoes each one to the
// console except the reader's own, which go to the log only.
class LogSink : public MessageSink {
public:
    void Receive(const Message& message) override;
};

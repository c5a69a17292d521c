#include "foundation/log_sink.h"

#include "foundation/console.h"
#include "foundation/log.h"

void LogSink::Receive(const Message& message) {
    WriteLogText(message.text);
    if (message.kind != MessageKind::kReader) ConsoleEcho(message.text);
}

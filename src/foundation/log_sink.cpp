#include "foundation/log_sink.h"

#include "foundation/console.h"
#include "foundation/log.h"

void LogSink::Receive(const Message& message) {
    if (message.kind == MessageKind::kCheckWarning) return;
    WriteLogText(platform_, *watch_, message.text);
    if (message.kind != MessageKind::kReader && message.kind != MessageKind::kReaderWarning) ConsoleEcho(message.text);
}

/*
 * Formats a message in a stack buffer and passes it to the sink within the same call, so a sink
 * that keeps the text must copy it.
 */
#include "foundation/message_sink.h"

#include "foundation/limits.h"
#include "foundation/message_text.h"

void ReportMessage(MessageSink& sink, MessageKind kind, int line, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    ReportMessageV(sink, kind, line, format, arguments);
    va_end(arguments);
}

void ReportMessageV(MessageSink& sink, MessageKind kind, int line, const char* format, va_list arguments) {
    char text[kLogMessageSize];
    FormatMessageText(text, format, arguments);
    // An empty text also stands for a format that failed.
    if (text[0] == '\0') return;
    sink.Receive(Message{kind, line, text});
}

#include "scheduler/event_sink.h"

#include "platform/clock.h"

void EventSink::Receive(const Message& message) {
    next_.Receive(message);
    if (IsLoadMessage(message.kind)) rules_.LoadMessage(message.text, message.line);
    if (message.kind == MessageKind::kTaskStart) rules_.TaskStartFailed(message.line, message.text);
}

void EventSink::LoadBegins() {
    rules_.LoadBegins();
}

void EventSink::LoadEnded(const LoadOutcome& outcome) {
    rules_.LoadEnded(outcome, CurrentClock().Now());
}

void EventSink::TaskStarted(int line) {
    rules_.TaskStarted(line);
}

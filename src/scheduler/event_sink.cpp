#include "scheduler/event_sink.h"

#include "foundation/event_report.h"
#include "foundation/event_texts.h"

namespace {
// The kinds whose every message is an event of its own; a load's messages and a
// task's failed start go through the rules, and the worker's own steps stay in the log.
struct KindEvent {
    MessageKind kind;
    uint32_t id;
};

constexpr KindEvent kKindEvents[] = {
    {MessageKind::kKeepsChanging, kEventFileKeepsChanging},
    {MessageKind::kStateRead, kEventStateUnreadable},
    {MessageKind::kStateWrite, kEventStateNotWritten},
};
}  // namespace

EventSink::EventSink(const Platform& platform, MessageSink& next)
    : platform_(platform), next_(next), rules_(platform.events) {}

void EventSink::Receive(const Message& message) {
    next_.Receive(message);
    if (IsLoadMessage(message.kind)) rules_.LoadMessage(message.text, message.line);
    if (message.kind == MessageKind::kTaskStart) rules_.TaskStartFailed(message.line, message.text);
    if (message.kind == MessageKind::kTaskEnd) rules_.TaskEndedBadly(message.line, message.text);
    if (message.kind == MessageKind::kTaskSkip) rules_.TaskSkipped(message.line, message.text);
    for (const KindEvent& kindEvent : kKindEvents) {
        if (kindEvent.kind == message.kind) ReportEvent(platform_.events, kindEvent.id, "%s", message.text);
    }
}

void EventSink::LoadBegins() {
    rules_.LoadBegins();
}

void EventSink::LoadEnded(const LoadOutcome& outcome) {
    rules_.LoadEnded(outcome, platform_.clock.Now());
}

void EventSink::TaskStarted(int line) {
    rules_.TaskStarted(line);
}

void EventSink::Heartbeat(const HeartbeatFacts& facts) {
    rules_.Heartbeat(facts);
}

void EventSink::TaskEndedWell(int line) {
    rules_.TaskEndedWell(line);
}

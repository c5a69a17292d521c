// The worker's sink of the service and of a console run: every message goes on to
// the sink it wraps (the log and the console), and what an administrator must act
// on becomes an event as well, by the event rules: a load's messages, a task's
// failed start, failed end and skipped start, the schedule taken. While it lives, the log's own failures go to its
// rules too.
#pragma once

#include "foundation/message_sink.h"
#include "scheduler/event_rules.h"
#include "scheduler/worker_events.h"

class EventSink : public MessageSink, public WorkerEvents {
public:
    explicit EventSink(MessageSink& next);
    ~EventSink() override;
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;

    void Receive(const Message& message) override;
    void LoadBegins() override;
    // The time of the end is the wall clock's.
    void LoadEnded(const LoadOutcome& outcome) override;
    void TaskStarted(int line) override;
    void Heartbeat(const HeartbeatFacts& facts) override;
    void TaskEndedWell(int line) override;

private:
    MessageSink& next_;
    EventRules rules_;
    LogWatch* previousWatch_;
};

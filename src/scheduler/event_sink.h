// The worker's sink of the service and of a console run: every message goes on to
// the sink it wraps (the log and the console), and what an administrator must act
// on becomes an event as well, by the event rules: a load's messages, a task's
// failed start, failed end and skipped start, the schedule taken. A log that tells
// its own failures to LogRules has them turned into events by the same rules.
#pragma once

#include "foundation/message_sink.h"
#include "platform/platform.h"
#include "scheduler/event_rules.h"
#include "scheduler/worker_events.h"

class EventSink : public MessageSink, public WorkerEvents {
public:
    // The events go to platform's event log, stamped by its clock; platform and next
    // must outlive the sink.
    EventSink(const Platform& platform, MessageSink& next);
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;

    void Receive(const Message& message) override;
    void LoadBegins() override;
    // The time of the end is the wall clock's.
    void LoadEnded(const LoadOutcome& outcome) override;
    void TaskStarted(int line) override;
    void Heartbeat(const HeartbeatFacts& facts) override;
    void TaskEndedWell(int line) override;

    // The rules of the log's own failures: a log that tells them here turns them into events.
    LogWatch& LogRules() { return rules_; }

private:
    const Platform& platform_;
    MessageSink& next_;
    EventRules rules_;
};

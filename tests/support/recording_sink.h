// A sink that keeps every message in memory, for tests to read back.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "foundation/message_sink.h"

struct RecordedMessage {
    MessageKind kind;
    int line;
    std::string text;
    bool operator==(const RecordedMessage& other) const {
        return kind == other.kind && line == other.line && text == other.text;
    }
};

inline const char* KindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::kReader:
        return "reader";
    case MessageKind::kTable:
        return "table";
    case MessageKind::kTaskStart:
        return "task start";
    case MessageKind::kTaskEnd:
        return "task end";
    case MessageKind::kTaskSkip:
        return "task skip";
    case MessageKind::kStateRead:
        return "state read";
    case MessageKind::kStateWrite:
        return "state write";
    case MessageKind::kKeepsChanging:
        return "keeps changing";
    case MessageKind::kOther:
        return "other";
    case MessageKind::kReaderWarning:
        return "reader warning";
    case MessageKind::kCheckWarning:
        return "check warning";
    }
    // Reached by a value that has no case above; with no default label, a compiler can warn when a
    // new kind is given no name here.
    return "?";
}

inline void PrintTo(const RecordedMessage& message, std::ostream* out) {
    *out << "{" << KindName(message.kind) << ", line " << message.line << ", \"" << message.text << "\"}";
}

class RecordingSink : public MessageSink {
public:
    // The text becomes a string of the record's own, so it stays readable after message is gone.
    void Receive(const Message& message) override { messages.push_back({message.kind, message.line, message.text}); }

    // The texts of all messages received, in order.
    std::string Text() const {
        std::string text;
        for (const RecordedMessage& message : messages) text += message.text;
        return text;
    }
    // The messages received since the last call.
    std::vector<RecordedMessage> TakeNew() {
        // With three messages and taken_ at 1, this returns the second and third and taken_
        // becomes 3; a call right after that returns none.
        std::vector<RecordedMessage> fresh(messages.begin() + static_cast<long>(taken_), messages.end());
        taken_ = messages.size();
        return fresh;
    }

    // TakeNew counts from the front, so this must not shrink below taken_ between calls.
    std::vector<RecordedMessage> messages;

private:
    size_t taken_ = 0;
};

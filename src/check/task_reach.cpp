#include "check/task_reach.h"

#include <cstring>

#include "config/config_reader.h"
#include "config/load_settings.h"
#include "foundation/message_sink.h"
#include "scheduler/scheduler_messages.h"

namespace {

// The loads here only look at lines: their messages belong to the variants.
class SilentSink : public MessageSink {
public:
    void Receive(const Message&) override {}
};

// A task key as written: "task" or "+task".
bool IsTaskKey(const char* key) {
    if (key[0] == '+') ++key;
    return std::strcmp(key, kTaskKey) == 0;
}

bool Holds(const TextList& list, const char* text) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list.At(i).Equals(text)) return true;
    }
    return false;
}

bool HoldsValue(const TextList& list, int value) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Value(i) == value) return true;
    }
    return false;
}

// Reads file as settings say, adding the lines of the task entries read to
// read and those skipped to skipped.
bool ReadAs(const char* file, LoadSettings settings, TextList* read, TextList* skipped) {
    TextList readEntries;
    TextList skippedEntries;
    settings.readEntries = &readEntries;
    settings.skippedEntries = &skippedEntries;
    SilentSink sink;
    ConfigReader reader(sink);
    reader.UseSettings(&settings);
    if (!reader.Load(file)) return true;
    for (int i = 0; i < readEntries.Count(); ++i) {
        if (IsTaskKey(readEntries.CStr(i)) && !read->Add("", readEntries.Value(i))) return false;
    }
    for (int i = 0; i < skippedEntries.Count(); ++i) {
        if (IsTaskKey(skippedEntries.CStr(i)) && !skipped->Add("", skippedEntries.Value(i))) return false;
    }
    return !reader.OutOfMemory();
}

// Adds line to lines in ascending order, once.
bool AddInOrder(TextList* lines, int line) {
    if (HoldsValue(*lines, line)) return true;
    TextList sorted;
    bool added = false;
    for (int i = 0; i < lines->Count(); ++i) {
        if (!added && lines->Value(i) > line) {
            if (!sorted.Add("", line)) return false;
            added = true;
        }
        if (!sorted.Add("", lines->Value(i))) return false;
    }
    if (!added && !sorted.Add("", line)) return false;
    lines->Clear();
    for (int i = 0; i < sorted.Count(); ++i) {
        if (!lines->Add("", sorted.Value(i))) return false;
    }
    return true;
}

}  // namespace

bool FindUnreachableTasks(const char* file, const char* writersDirectory, TextList* lines) {
    TextList tested;
    TextList introduced;
    TextList read;
    TextList skipped;
    LoadSettings anyOther;
    anyOther.computerName = "";
    anyOther.writersDirectory = writersDirectory;
    anyOther.testedNames = &tested;
    anyOther.introducedNames = &introduced;
    if (!ReadAs(file, anyOther, &read, &skipped)) return false;
    for (int i = 0; i < tested.Count(); ++i) {
        if (Holds(introduced, tested.CStr(i))) continue;
        LoadSettings host;
        host.computerName = tested.CStr(i);
        host.writersDirectory = writersDirectory;
        if (!ReadAs(file, host, &read, &skipped)) return false;
    }
    for (int i = 0; i < skipped.Count(); ++i) {
        if (!HoldsValue(read, skipped.Value(i)) && !AddInOrder(lines, skipped.Value(i))) return false;
    }
    return true;
}

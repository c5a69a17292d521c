#include "check/task_reach.h"

#include <cstring>

#include "check/file_plan.h"
#include "foundation/number_array.h"
#include "check/planned_lines.h"
#include "config/config_reader.h"
#include "config/load_settings.h"
#include "foundation/message_sink.h"
#include "scheduler/scheduler_messages.h"

namespace {

constexpr int32_t kRead = 1;
constexpr int32_t kSkipped = 2;

// The loads here only look at lines: their messages belong to the variants.
class SilentSink : public MessageSink {
public:
    void Receive(const Message&) override {}
};

// A task key as written: "task" or "+task".
bool IsTaskKey(const char* key) {
    // One '+' at most is passed over, and the rest must match exactly, case included.
    if (key[0] == '+') ++key;
    return std::strcmp(key, kTaskKey) == 0;
}

// Marks, by line, the task lines among entries.
bool MarkTaskLines(const TextList& entries, int32_t mark, NumberArray* marks) {
    for (int i = 0; i < entries.Count(); ++i) {
        const int line = entries.Value(i);
        if (IsTaskKey(entries.CStr(i)) && !marks->Set(line, marks->At(line) | mark)) return false;
    }
    return true;
}

// Reads file as host, only the lines of ranges, marking the task lines read and skipped.
bool ReadAs(const Platform& platform, const char* file, const char* host, const char* writersDirectory,
            FilePlan* plan, const NumberArray& ranges, NumberArray* marks) {
    PlannedLines lines(plan->Store(), ranges);
    TextList read;
    TextList skipped;
    LoadSettings settings;
    settings.computerName = host;
    settings.skippedEntries = &skipped;
    settings.writersDirectory = writersDirectory;
    settings.lines = &lines;
    settings.readEntries = &read;
    SilentSink sink;
    ConfigReader reader(sink, platform);
    reader.UseSettings(&settings);
    if (!reader.Load(file)) return true;
    return MarkTaskLines(read, kRead, marks) && MarkTaskLines(skipped, kSkipped, marks) && !reader.OutOfMemory();
}

}  // namespace

bool FindUnreachableTasks(const Platform& platform, const char* file, const char* writersDirectory, FilePlan* plan, TextList* lines) {
    TextList read;
    TextList skipped;
    LoadSettings first;
    first.writersDirectory = writersDirectory;
    first.readEntries = &read;
    first.skippedEntries = &skipped;
    NumberArray marks;
    bool kept = plan->Study(platform, file, first) && MarkTaskLines(read, kRead, &marks) &&
                MarkTaskLines(skipped, kSkipped, &marks);
    NumberArray ranges;
    for (int i = 0; kept && i < plan->NameCount(); ++i) {
        const char* name = plan->Name(i);
        if (plan->IsIntroduced(name)) continue;
        kept = plan->RangesFor(name, true, &ranges) && ReadAs(platform, file, name, writersDirectory, plan, ranges, &marks);
    }
    for (int line = 1; kept && line < marks.Count(); ++line) {
        // Skipped by some load and read by none.
        if (marks.At(line) == kSkipped) kept = lines->Add("", line);
    }
    return kept;
}

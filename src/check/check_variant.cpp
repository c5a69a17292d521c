/*
 * Loads a schedule as one computer and writes the outcome to a stream, which ReadBack then turns
 * into a text. CheckSink counts the messages while the load runs; CheckVariant goes on from those
 * counts with the unreachable tasks and the program checks, and prints the totals last.
 */
#include "check/check_variant.h"

#include <cstdint>

#include "check/check_messages.h"
#include "config/load_settings.h"
#include "foundation/console.h"
#include "foundation/message_sink.h"
#include "foundation/sha256.h"
#include "foundation/text.h"
#include "foundation/text_list.h"
#include "scheduler/task_listing.h"
#include "scheduler/task_table.h"
#include "scheduler/schedule_clock.h"

namespace {

// Writes each message of the load to the variant's stream, the log's own words
// after the line they are about, and counts it as an error or a warning.
class CheckSink : public MessageSink {
public:
    explicit CheckSink(FILE* stream) : stream_(stream) {}
    void Receive(const Message& message) override {
        // A message with no line of its own has 0 or less here and goes out without the prefix.
        if (message.line > 0) std::fprintf(stream_, kLinePrefix, message.line);
        std::fputs(message.text, stream_);
        std::fflush(stream_);
        // The conditional yields the counter itself, so the increment lands in counts_; whatever
        // is not a warning is an error.
        ++(IsWarning(message.kind) ? counts_.warnings : counts_.errors);
    }
    const CheckCounts& Counts() const { return counts_; }

private:
    FILE* stream_;
    CheckCounts counts_;
};

// A null list means that no warnings are wanted.
void WarnOfUnreachableTasks(const TextList* lines, FILE* stream, CheckCounts* counts) {
    if (!lines) return;
    for (int i = 0; i < lines->Count(); ++i) {
        PrintToStream(stream, kLinePrefix, lines->Value(i));
        PrintToStream(stream, kWarnUnreachableTask);
        ++counts->warnings;
    }
}

}  // namespace

bool ReadBack(FILE* stream, Text* text) {
    text->Clear();
    // Output has to be flushed or the stream repositioned before the same stream is read.
    std::fflush(stream);
    std::fseek(stream, 0, SEEK_END);
    long size = std::ftell(stream);
    // Room for all of it at once: a text grows by small steps otherwise.
    if (size > 0 && size < INT32_MAX && !text->Grow(static_cast<int>(size))) return false;
    std::rewind(stream);
    char chunk[4096];
    bool complete = true;
    size_t read;
    while ((read = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
        // After a failed append the rest is read but dropped, so the text never has a gap in the
        // middle.
        complete = complete && text->Append(chunk, static_cast<int>(read));
    }
    std::fseek(stream, 0, SEEK_END);
    return complete;
}

CheckCounts CheckVariant(const Platform& platform, const char* file, const LoadSettings& settings, const CheckOptions& options, FILE* stream,
                         char* variantDigest) {
    CheckSink sink(stream);
    const ScheduleClock clock(platform.clock);
    TaskTable table(sink, platform, clock);
    bool loaded = table.Load(file, false, &settings);
    if (variantDigest) std::snprintf(variantDigest, kSha256HexSize, "%s", loaded ? table.VariantDigest() : "");
    // A copy, taken once the load is over: messages reaching the sink later would be missing from
    // the totals.
    CheckCounts counts = sink.Counts();
    if (loaded) {
        WarnOfUnreachableTasks(options.unreachableTasks, stream, &counts);
        PrintTaskListing(stream, table, table.LoadTime());
        if (table.OverlapGiven() && table.Overlap() == OverlapPolicy::kSkip) PrintToStream(stream, kOverlapSkipPolicy);
        if (table.OverlapGiven() && table.Overlap() == OverlapPolicy::kAllow) PrintToStream(stream, kOverlapAllowPolicy);
        for (int i = 0; options.probePrograms && i < table.Count(); ++i) {
            // Tasks are numbered from 1 but indexed from 0, so index 0 is reported as #1.
            CheckTask(platform.processes, i + 1, table.Line(i), table.Commands().CStr(i), stream, &counts);
        }
    }
    // Printed for a failed load too. One load warning, one unreachable task and one quoted program
    // that does not exist give "Errors [1] warnings [2]", if that program is no command script.
    PrintToStream(stream, kClosingFormat, counts.errors, counts.warnings);
    return counts;
}

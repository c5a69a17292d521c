#include "check/check_variant.h"

#include <cstdint>

#include "check/check_messages.h"
#include "config/load_settings.h"
#include "foundation/console.h"
#include "foundation/message_sink.h"
#include "foundation/text.h"
#include "scheduler/task_listing.h"
#include "scheduler/task_table.h"

namespace {

// Writes each message of the load to the variant's stream, the log's own words,
// and counts it.
class CheckSink : public MessageSink {
public:
    explicit CheckSink(FILE* stream) : stream_(stream) {}
    void Receive(const Message& message) override {
        std::fputs(message.text, stream_);
        std::fflush(stream_);
        ++count_;
    }
    int Count() const { return count_; }

private:
    FILE* stream_;
    int count_ = 0;
};

}  // namespace

bool ReadBack(FILE* stream, Text* text) {
    text->Clear();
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
        complete = complete && text->Append(chunk, static_cast<int>(read));
    }
    std::fseek(stream, 0, SEEK_END);
    return complete;
}

CheckCounts CheckVariant(const char* file, const LoadSettings& settings, FILE* stream) {
    CheckCounts counts;
    CheckSink sink(stream);
    TaskTable table(sink);
    bool loaded = table.Load(file, false, &settings);
    counts.errors = sink.Count();
    if (loaded) {
        PrintTaskListing(stream, table, table.LoadTime());
        for (int i = 0; i < table.Count(); ++i) CheckTask(i + 1, table.Commands().CStr(i), stream, &counts);
    }
    PrintToStream(stream, kClosingFormat, counts.errors, counts.warnings);
    return counts;
}

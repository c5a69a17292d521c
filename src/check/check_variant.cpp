#include "check/check_variant.h"

#include <cstdint>

#include "check/check_messages.h"
#include "config/load_settings.h"
#include "foundation/console.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "scheduler/task_listing.h"
#include "scheduler/task_table.h"

namespace {

// Each message is one line, except that a refused directive carries the line's
// own line feed as well: so the messages are the lines that hold any text.
int CountMessages(const Text& messages) {
    int count = 0;
    bool lineHasText = false;
    for (const char* c = messages.CStr(); *c; ++c) {
        if (*c == '\n') {
            if (lineHasText) ++count;
            lineHasText = false;
        } else if (*c != '\r') {
            lineHasText = true;
        }
    }
    return lineHasText ? count + 1 : count;
}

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
    FILE* console = ConsoleStream();
    SetConsoleStream(stream);
    SetLogStream(stream);
    TaskTable table;
    bool loaded = table.Load(file, false, &settings);
    SetLogStream(nullptr);
    Text messages;
    ReadBack(stream, &messages);
    counts.errors = CountMessages(messages);
    if (loaded) {
        PrintTaskListing(table, table.LoadTime());
        for (int i = 0; i < table.Count(); ++i) CheckTask(i + 1, table.Commands().CStr(i), &counts);
    }
    ConsolePrint(kClosingFormat, counts.errors, counts.warnings);
    SetConsoleStream(console);
    return counts;
}

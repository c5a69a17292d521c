#include "scheduler/state_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/limits.h"
#include "foundation/text.h"
#include "platform/error_codes.h"
#include "platform/file_system.h"
#include "scheduler/scheduler_messages.h"
#include "scheduler/state_texts.h"

namespace {

// Size of a word buffer, its closing zero included, so a keyword or mode has at most 15
// characters. Number buffers add 8: their 23 characters hold any 64-bit value, whose longest
// decimal form has 20.
constexpr int kWordSize = 16;
constexpr int kReadChunk = 16384;
constexpr int64_t kLargestPid = 0xFFFFFFFFLL;

// One line's fields, read left to right; every read fails once one has failed.
class FieldReader {
public:
    explicit FieldReader(const char* line) : at_(line) {}

    // Copies the characters up to the next blank and steps over that one blank. Two blanks in a
    // row therefore give an empty word, which is refused, as is a word that does not fit with its
    // closing zero.
    bool Word(char* word, int size) {
        const char* end = at_;
        while (*end && *end != ' ') ++end;
        int length = static_cast<int>(end - at_);
        if (length == 0 || length >= size) return false;
        std::memcpy(word, at_, static_cast<size_t>(length));
        word[length] = '\0';
        at_ = *end ? end + 1 : end;
        return true;
    }
    bool Signed(int64_t low, int64_t high, int64_t* value) {
        char word[kWordSize + 8];
        if (!Word(word, sizeof word)) return false;
        return ReadSigned(word, low, high, value);
    }
    bool Unsigned(uint64_t* value) {
        char word[kWordSize + 8];
        // strtoull would take a minus sign and wrap the value round, so the word has to begin with
        // a digit.
        if (!Word(word, sizeof word) || word[0] < '0' || word[0] > '9') return false;
        // strtoull reports overflow through errno and does not reset it on success.
        errno = 0;
        char* end = nullptr;
        unsigned long long read = std::strtoull(word, &end, 10);
        if (errno != 0 || *end) return false;
        *value = read;
        return true;
    }
    // The rest of the line, blanks included: a path or a command.
    const char* Rest() const { return *at_ ? at_ : nullptr; }
    bool AtEnd() const { return *at_ == '\0'; }

    // Static, so that a word already read can be tried as a number, as ReadLastStart does. The
    // first characters are checked because strtoll also takes leading white space and a plus sign.
    static bool ReadSigned(const char* word, int64_t low, int64_t high, int64_t* value) {
        if (!((word[0] >= '0' && word[0] <= '9') || (word[0] == '-' && word[1] >= '0' && word[1] <= '9'))) {
            return false;
        }
        errno = 0;
        char* end = nullptr;
        long long read = std::strtoll(word, &end, 10);
        if (errno != 0 || *end || read < low || read > high) return false;
        *value = read;
        return true;
    }

private:
    const char* at_;
};

// Bounds the times a file may give, so that the sum or difference of two of them still fits in
// int64_t.
constexpr int64_t kAnyTime = INT64_MAX / 4;

bool ReadVersion(const char* line) {
    size_t magic = sizeof kStateMagic - 1;
    if (std::strncmp(line, kStateMagic, magic) != 0 || line[magic] != ' ') return false;
    int64_t version = 0;
    return FieldReader::ReadSigned(line + magic + 1, kStateOldestVersion, kStateVersion, &version);
}

bool ReadEnded(FieldReader* fields, TaskOutcome* outcome) {
    char word[kWordSize];
    int64_t code = 0;
    int64_t duration = 0;
    if (!fields->Word(word, sizeof word) || !fields->Signed(INT32_MIN, INT32_MAX, &code) ||
        !fields->Signed(-1, kAnyTime, &duration) || !fields->AtEnd()) {
        return false;
    }
    outcome->statusKnown = std::strcmp(word, kStateEndedUnknown) != 0;
    outcome->bySignal = std::strcmp(word, kStateEndedSignal) == 0;
    if (outcome->statusKnown && !outcome->bySignal && std::strcmp(word, kStateEndedExit) != 0) return false;
    outcome->ended = true;
    outcome->code = static_cast<int32_t>(code);
    outcome->durationMilliseconds = duration;
    return true;
}

bool ReadRunning(FieldReader* fields, TaskOutcome* outcome) {
    int64_t id = 0;
    if (!fields->Signed(1, kLargestPid, &id) || !fields->Signed(-kAnyTime, kAnyTime, &outcome->running.startedAt) ||
        !fields->Signed(-kAnyTime, kAnyTime, &outcome->runningSince) || !fields->AtEnd()) {
        return false;
    }
    outcome->running.id = static_cast<uint32_t>(id);
    return true;
}

bool ReadCounts(FieldReader* fields, TaskOutcome* outcome) {
    return fields->Signed(0, kAnyTime, &outcome->starts) && fields->Signed(0, kAnyTime, &outcome->failedEnds) &&
           fields->Signed(0, kAnyTime, &outcome->skips) && fields->Signed(0, kAnyTime, &outcome->failedStarts) &&
           fields->AtEnd();
}

bool ReadStamps(FieldReader* fields, StateHeader* header) {
    return fields->Unsigned(&header->creation) && fields->Unsigned(&header->lastWrite) &&
           fields->Unsigned(&header->size) && fields->AtEnd();
}

bool ReadWriter(FieldReader* fields, StateHeader* header) {
    int64_t id = 0;
    char mode[kWordSize];
    if (!fields->Signed(0, kLargestPid, &id) || !fields->Word(mode, sizeof mode) || !fields->AtEnd()) return false;
    header->writerId = static_cast<uint32_t>(id);
    if (std::strcmp(mode, kStateModeService) == 0) {
        header->serviceMode = true;
    } else if (std::strcmp(mode, kStateModeConsole) == 0) {
        header->serviceMode = false;
    } else {
        return false;
    }
    return true;
}

// 64 lower-case hexadecimal digits, into digest (kSha256HexSize bytes).
bool ReadDigest(FieldReader* fields, char* digest) {
    if (!fields->Word(digest, kSha256HexSize) || std::strlen(digest) != kSha256HexSize - 1) return false;
    for (const char* c = digest; *c; ++c) {
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'))) return false;
    }
    return true;
}

bool ReadLastStart(FieldReader* fields, StateTask* task) {
    char word[kWordSize + 8];
    if (!fields->Word(word, sizeof word)) return false;
    task->started = std::strcmp(word, kStateNever) != 0;
    task->lastStart = 0;
    return !task->started || FieldReader::ReadSigned(word, -kAnyTime, kAnyTime, &task->lastStart);
}

// The pending word must fit the kind: "-" for a periodic task, pending or done for the others.
bool ReadPending(FieldReader* fields, StateTask* task) {
    char word[kWordSize];
    if (!fields->Word(word, sizeof word)) return false;
    // Set before the kind is looked at, but a periodic task is accepted only with "-", so pending
    // is false for it.
    task->pending = std::strcmp(word, kStatePending) == 0;
    if (task->kind == kStateKindPeriodic) return std::strcmp(word, kStateNoPending) == 0;
    return task->pending || std::strcmp(word, kStateDone) == 0;
}

bool ReadKindAndTimes(FieldReader* fields, StateTask* task) {
    char kind[kWordSize];
    if (!fields->Word(kind, sizeof kind) || kind[1] != '\0') return false;
    task->kind = kind[0];
    bool periodic = task->kind == kStateKindPeriodic;
    if (!periodic && task->kind != kStateKindBoot && task->kind != kStateKindLoad) return false;
    int64_t interval = 0;
    int64_t delay = 0;
    if (!fields->Signed(periodic ? kMinIntervalSeconds : 0, periodic ? kMaxIntervalSeconds : 0, &interval) ||
        !fields->Signed(kMinDelaySeconds, kMaxDelaySeconds, &delay)) {
        return false;
    }
    task->interval = static_cast<int32_t>(interval);
    task->delay = static_cast<int32_t>(delay);
    return true;
}

bool ReadTask(FieldReader* fields, StateRecord* record) {
    StateTask task{};
    // The reads follow the order of the fields in the line, and ReadPending needs the kind that
    // ReadKindAndTimes has set.
    if (!ReadKindAndTimes(fields, &task) || !ReadPending(fields, &task) || !ReadLastStart(fields, &task) ||
        !fields->Signed(-kAnyTime, kAnyTime, &task.nextStart)) {
        return false;
    }
    const char* command = fields->Rest();
    return command && record->AddTask(task, command);
}

// A task's lines, in their order.
enum class TaskPart { kLine, kOffset, kDropped, kEnded, kRunning, kCounts };

// The lines that must come, in this order, after the version.
enum class Expect { kSchedule, kStamps, kUnit, kLoaded, kWriter, kTasks, kTask, kEnd, kNothing };

class StateParser {
public:
    explicit StateParser(StateRecord* record) : record_(record) {}

    // false when the line is at fault.
    bool Line(const char* line) {
        afterTask_ = taskJustRead_;
        taskJustRead_ = false;
        if (!versionSeen_) return versionSeen_ = ReadVersion(line);
        if (*line == '\0') return true;
        char word[kWordSize];
        FieldReader fields(line);
        if (!fields.Word(word, sizeof word)) return expect_ != Expect::kNothing && *line != ' ';
        if (expect_ == Expect::kNothing) return false;
        return Keyword(word, &fields);
    }
    bool Complete() const { return expect_ == Expect::kNothing; }

private:
    bool Keyword(const char* word, FieldReader* fields) {
        if (Is(word, kStateSchedule)) return Take(Expect::kSchedule) && SchedulePath(fields);
        if (Is(word, kStateStamps)) return Take(Expect::kStamps) && ReadStamps(fields, &record_->header);
        if (Is(word, kStateUnit)) return Take(Expect::kUnit) && Unit(fields);
        if (Is(word, kStateSplay)) return expect_ == Expect::kLoaded && Splay(fields);
        if (Is(word, kStateOffset)) return AfterATask() && Offset(fields);
        if (Is(word, kStateLoaded)) return Take(Expect::kLoaded) && Loaded(fields);
        if (Is(word, kStateWriter)) return Take(Expect::kWriter) && ReadWriter(fields, &record_->header);
        if (Is(word, kStateTasks)) return Take(Expect::kTasks) && TaskCount(fields);
        if (Is(word, kStateTask)) return expect_ == Expect::kTask && ReadTask(fields, record_) && AfterTask();
        if (Is(word, kStateDropped)) return Dropped(fields);
        if (Is(word, kStateEnded)) return OfTheTask(TaskPart::kEnded) && Outcome(fields, ReadEnded);
        if (Is(word, kStateRunning)) return OfTheTask(TaskPart::kRunning) && Outcome(fields, ReadRunning);
        if (Is(word, kStateCounts)) return OfTheTask(TaskPart::kCounts) && Outcome(fields, ReadCounts);
        if (Is(word, kStateEnd)) return expect_ == Expect::kEnd && fields->AtEnd() && Done();
        if (Is(word, kStateDigests)) return expect_ == Expect::kTasks && Digests(fields);
        return true;  // a line of a later writer
    }
    static bool Is(const char* word, const char* keyword) { return std::strcmp(word, keyword) == 0; }
    bool Take(Expect line) {
        if (expect_ != line) return false;
        expect_ = static_cast<Expect>(static_cast<int>(line) + 1);
        return true;
    }
    bool SchedulePath(FieldReader* fields) {
        const char* path = fields->Rest();
        return path && record_->schedulePath.Assign(path);
    }
    bool Unit(FieldReader* fields) {
        int64_t unit = 0;
        if (!fields->Signed(kMinUnitSeconds, kMaxUnitSeconds, &unit) || !fields->AtEnd()) return false;
        record_->header.unit = static_cast<int32_t>(unit);
        return true;
    }
    bool Splay(FieldReader* fields) {
        int64_t splay = 0;
        if (!fields->Signed(kMinSplaySeconds, kMaxSplaySeconds, &splay) || !fields->AtEnd()) return false;
        record_->header.splay = static_cast<int32_t>(splay);
        return true;
    }
    // An offset line belongs to the task line before it.
    bool AfterATask() const {
        return record_->Count() > 0 && (expect_ == Expect::kTask || expect_ == Expect::kEnd);
    }
    bool Offset(FieldReader* fields) {
        int64_t offset = 0;
        if (!fields->Signed(0, kMaxSplaySeconds - 1, &offset) || !fields->AtEnd()) return false;
        record_->SetOffset(record_->Count() - 1, static_cast<int32_t>(offset));
        taskJustRead_ = true;  // the task's other lines may follow it
        taskPart_ = TaskPart::kOffset;
        return true;
    }
    bool Loaded(FieldReader* fields) {
        return fields->Signed(-kAnyTime, kAnyTime, &record_->header.loadTime) && fields->AtEnd();
    }
    bool TaskCount(FieldReader* fields) {
        int64_t count = 0;
        if (!fields->Signed(0, kMaxTasks, &count) || !fields->AtEnd()) return false;
        tasks_ = static_cast<int>(count);
        expect_ = tasks_ == 0 ? Expect::kEnd : Expect::kTask;
        return true;
    }
    bool AfterTask() {
        if (record_->Count() == tasks_) expect_ = Expect::kEnd;
        taskJustRead_ = true;
        taskPart_ = TaskPart::kLine;
        return true;
    }
    // Only right after a periodic task's line or its offset line, and only more than none.
    bool Dropped(FieldReader* fields) {
        if (!OfTheTask(TaskPart::kDropped)) return false;
        StateTask& task = record_->Task(record_->Count() - 1);
        return task.kind == kStateKindPeriodic && fields->Signed(1, kAnyTime, &task.dropped) && fields->AtEnd();
    }
    bool Digests(FieldReader* fields) {
        StateHeader& header = record_->header;
        return ReadDigest(fields, header.fileDigest) && ReadDigest(fields, header.variantDigest) && fields->AtEnd();
    }
    // A line of the task's after its line, each at most once and in their order.
    bool OfTheTask(TaskPart part) {
        if (!afterTask_ || part <= taskPart_) return false;
        taskPart_ = part;
        taskJustRead_ = true;
        return true;
    }
    bool Outcome(FieldReader* fields, bool (*read)(FieldReader*, TaskOutcome*)) {
        return read(fields, &record_->Task(record_->Count() - 1).outcome);
    }
    bool Done() {
        expect_ = Expect::kNothing;
        return true;
    }

    StateRecord* record_;
    bool versionSeen_ = false;
    bool taskJustRead_ = false;  // the line before was a task's
    bool afterTask_ = false;     // the line read now follows a task's
    TaskPart taskPart_ = TaskPart::kLine;  // the last of the task's lines read
    Expect expect_ = Expect::kSchedule;
    int tasks_ = 0;
};

// Reads the whole file, or its first kStateFileSizeLimit bytes and one more when it
// is larger; false, with the system's code, when it could not be read.
bool ReadWhole(FILE* file, Text* text, uint32_t* error) {
    char chunk[kReadChunk];
    while (text->Length() <= kStateFileSizeLimit) {
        size_t wanted = static_cast<size_t>(kStateFileSizeLimit + 1 - text->Length());
        size_t got = std::fread(chunk, 1, wanted < sizeof chunk ? wanted : sizeof chunk, file);
        // Room grows with the text, so a large file is not copied once per chunk.
        if (text->Capacity() - text->Length() < static_cast<int>(got)) text->Grow(text->Length() + kReadChunk);
        if (got > 0 && !text->Append(chunk, static_cast<int>(got))) {
            *error = OutOfMemoryErrorCode();
            return false;
        }
        if (got == 0 || std::feof(file) || std::ferror(file)) break;
    }
    if (!std::ferror(file)) return true;
    *error = GeneralFailureErrorCode();
    return false;
}

// A file larger than any a writer makes: the first line at fault within the
// limit, else the line that runs past it.
int LineAtSizeLimit(const char* text, StateRecord* record) {
    int line = ParseState(text, kStateFileSizeLimit, record);
    record->Clear();
    if (line != 0) return line;
    int lines = 0;
    for (const char* at = text; at < text + kStateFileSizeLimit; ++at) lines += *at == '\n';
    return lines + 1;
}

}  // namespace

int ParseState(const char* text, int length, StateRecord* record) {
    record->Clear();
    StateParser parser(record);
    int number = 0;
    int start = 0;
    while (start < length) {
        ++number;
        const char* begin = text + start;
        const char* newline = static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(length - start)));
        int lineLength = newline ? static_cast<int>(newline - begin) : length - start;
        if (lineLength > 0 && begin[lineLength - 1] == '\r') --lineLength;
        char line[kStateLineSize];
        // A last line without its line end is a file cut short.
        bool fits = newline && lineLength < kStateLineSize && !std::memchr(begin, '\0', static_cast<size_t>(lineLength));
        if (fits) {
            std::memcpy(line, begin, static_cast<size_t>(lineLength));
            line[lineLength] = '\0';
        }
        if (!fits || !parser.Line(line)) {
            record->Clear();
            return number;
        }
        // newline is not null here: without one the line did not fit and the function has
        // returned.
        start += static_cast<int>(newline - begin) + 1;
    }
    if (parser.Complete()) return 0;
    record->Clear();
    // The text ended too early, so the line that should have come next is named: 1 for an empty
    // text, 3 after only the version and schedule lines.
    return number + 1;
}

StateReadResult ReadStateFile(FileSystem& files, const char* path, StateRecord* record) {
    record->Clear();
    uint32_t code = 0;
    FILE* file = files.OpenReadFile(path, &code);
    if (!file) {
        if (code == NotFoundErrorCode()) return {StateOutcome::kMissing, code, 0};
        return {StateOutcome::kUnreadable, code, 0};
    }
    Text text;
    uint32_t error = 0;
    bool read = ReadWhole(file, &text, &error);
    std::fclose(file);
    if (!read) return {StateOutcome::kUnreadable, error, 0};
    int line = text.Length() > kStateFileSizeLimit ? LineAtSizeLimit(text.CStr(), record)
                                                   : ParseState(text.CStr(), text.Length(), record);
    if (line != 0) return {StateOutcome::kMalformed, 0, line};
    return {StateOutcome::kRead, 0, 0};
}

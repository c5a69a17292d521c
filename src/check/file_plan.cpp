#include "check/file_plan.h"

#include <cstdint>

#include "check/planned_lines.h"
#include "config/config_reader.h"
#include "foundation/message_sink.h"

namespace {

// The first load's messages belong to the variants: only their lines count here.
class MessageLines : public MessageSink {
public:
    explicit MessageLines(FilePlan& plan) : plan_(plan) {}
    void Receive(const Message& message) override { plan_.NoteMessage(message.line); }

private:
    FilePlan& plan_;
};

bool IsDirective(const char* line) {
    return *ConfigReader::SkipBlanks(line, '\0') == '#';
}

// Adds first..last to ranges, joined to the range before when they touch.
bool AddRange(NumberArray* ranges, int first, int last) {
    const int count = ranges->Count();
    if (count >= 2 && ranges->At(count - 1) + 1 >= first) {
        return last <= ranges->At(count - 1) || ranges->Set(count - 1, last);
    }
    return ranges->Push(first) && ranges->Push(last);
}

}  // namespace

bool FilePlan::Study(const char* file, LoadSettings settings) {
    NumberArray everything;
    Check(everything.Push(1) && everything.Push(INT32_MAX));
    PlannedLines lines(store_, everything);
    settings.computerName = "";
    settings.lines = &lines;
    settings.lineNotes = this;
    MessageLines sink(*this);
    ConfigReader reader(sink);
    reader.UseSettings(&settings);
    reader.Load(file);
    Check(!reader.OutOfMemory());
    Finish();
    return complete_ && store_.Complete();
}

void FilePlan::Tested(int, const char* name) {
    const int chain = depth_ > 0 ? openChain_ : chainFirst_.Count();
    int index = namesIndex_.Find(names_, name);
    if (index < 0) {
        if (!names_.Add(name, 0)) {
            Check(false);
            return;
        }
        index = names_.Count() - 1;
        namesIndex_.Note(names_, index);
    }
    Check(AddMention(index, chain));
}

// Each name lists each chain once.
bool FilePlan::AddMention(int name, int chain) {
    const int last = nameLast_.At(name);
    if (last > 0 && mentionChain_.At(last - 1) == chain) return true;
    const int mention = mentionChain_.Count();
    if (!mentionChain_.Push(chain) || !mentionNext_.Push(0)) return false;
    const bool linked = last > 0 ? mentionNext_.Set(last - 1, mention + 1) : nameFirst_.Set(name, mention + 1);
    return linked && nameLast_.Set(name, mention + 1);
}

void FilePlan::Introduced(int line, const char* name) {
    defineLine_ = line;
    if (depth_ > 0) Check(chainFlags_.Set(openChain_, chainFlags_.At(openChain_) | kDefines));
    if (introducedIndex_.Find(introduced_, name) >= 0) return;
    if (!introduced_.Add(name, 0)) {
        Check(false);
        return;
    }
    introducedIndex_.Note(introduced_, introduced_.Count() - 1);
}

void FilePlan::Processed(int line, int depth, bool skipping) {
    const int before = depth_;
    if (before == 0 && depth > 0) {
        openChain_ = chainFirst_.Count();
        Check(chainFirst_.Push(line) && chainLast_.Push(line) && chainFlags_.Push(0));
    }
    int32_t kept = defineLine_ == line ? kKeptDefine : kKeptLine;
    if (before > 0 || depth > 0) {
        Check(lineChain_.Set(line, openChain_ + 1));
        if (skipping || (IsDirective(store_.Line(line)) && kept != kKeptDefine)) kept = 0;
    }
    if (kept) Check(lineKept_.Set(line, kept));
    if (before > 0 && depth == 0) {
        Check(chainLast_.Set(openChain_, line));
        openChain_ = -1;
    }
    depth_ = depth;
}

void FilePlan::NoteMessage(int line) {
    if (line > 0) Check(messageLines_.Push(line));
}

// A chain left open runs to the end of the file. A message on a line that is
// no line read for every computer alike comes whatever is read: its chain is read whole.
void FilePlan::Finish() {
    if (openChain_ >= 0) {
        Check(chainLast_.Set(openChain_, store_.Count()));
        Check(chainFlags_.Set(openChain_, chainFlags_.At(openChain_) | kReadWhole));
    }
    for (int i = 0; i < messageLines_.Count(); ++i) {
        const int line = messageLines_.At(i);
        const int chain = lineChain_.At(line) - 1;
        if (chain >= 0 && lineKept_.At(line) == 0) {
            Check(chainFlags_.Set(chain, chainFlags_.At(chain) | kReadWhole));
        }
    }
    for (int line = 1; line <= store_.Count(); ++line) {
        const int chain = lineChain_.At(line) - 1;
        if (lineKept_.At(line) == kKeptDefine) Check(AddRange(&commonDefines_, line, line));
        if (chain >= 0 && ChainHas(chain, kReadWhole)) {
            if (line == chainFirst_.At(chain)) Check(AddRange(&common_, line, chainLast_.At(chain)));
        } else if (lineKept_.At(line)) {
            Check(AddRange(&common_, line, line));
        }
    }
}

bool FilePlan::RangesFor(const char* host, bool definesOnly, NumberArray* ranges) {
    ranges->Clear();
    ++hostSerial_;
    const int name = host ? namesIndex_.Find(names_, host) : -1;
    NumberArray chains;
    bool kept = true;
    for (int m = name >= 0 ? nameFirst_.At(name) : 0; m > 0; m = mentionNext_.At(m - 1)) {
        const int chain = mentionChain_.At(m - 1);
        // A mention on a line that opened no chain (a stray #elif) changes nothing.
        if (chain >= chainFirst_.Count()) continue;
        if (ChainHas(chain, kDefines)) return AddRange(ranges, 1, store_.Count() > 0 ? store_.Count() : 1);
        kept = kept && chainMark_.Set(chain, hostSerial_);
        if (definesOnly || !ChainHas(chain, kReadWhole)) kept = kept && chains.Push(chain);
    }
    const NumberArray& common = definesOnly ? commonDefines_ : common_;
    int i = 0;
    int j = 0;
    while (kept && (i < common.Count() || j < chains.Count())) {
        const int commonFirst = i < common.Count() ? common.At(i) : INT32_MAX;
        const int chain = j < chains.Count() ? chains.At(j) : -1;
        if (chain >= 0 && chainFirst_.At(chain) < commonFirst) {
            kept = AddRange(ranges, chainFirst_.At(chain), chainLast_.At(chain));
            ++j;
            continue;
        }
        const int owner = lineChain_.At(commonFirst) - 1;
        const bool replaced =
            owner >= 0 && chainMark_.At(owner) == hostSerial_ && (definesOnly || !ChainHas(owner, kReadWhole));
        if (!replaced) kept = AddRange(ranges, commonFirst, common.At(i + 1));
        i += 2;
    }
    return kept;
}

#include "check/file_plan.h"

#include <cstdint>
#include <cstring>

#include "check/planned_lines.h"
#include "config/config_messages.h"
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

bool FilePlan::Study(const Platform& platform, const char* file, LoadSettings settings) {
    NumberArray everything;
    Check(everything.Push(1) && everything.Push(INT32_MAX));
    PlannedLines lines(store_, everything);
    settings.computerName = "";
    settings.lines = &lines;
    settings.lineNotes = this;
    MessageLines sink(*this);
    ConfigReader reader(sink, platform);
    reader.UseSettings(&settings);
    reader.Load(file);
    Check(!reader.OutOfMemory());
    Finish();
    return complete_ && store_.Complete();
}

// A name on an #elif of the chain's own level belongs to the branch it opens;
// a name on a top-level #if, to the chain's first branch; any other, to the branch it lies in.
void FilePlan::Tested(int line, const char* name) {
    char word[kWordSize];
    ConfigReader::ReadToken(ConfigReader::SkipBlanks(store_.Line(line), '\0') + 1, word, kWordSize, '\0');
    const bool opens = depth_ == 0 || (depth_ == 1 && std::strcmp(word, "elif") == 0);
    const int branch = opens ? branchFirst_.Count() : branchFirst_.Count() - 1;
    int index = namesIndex_.Find(names_, name);
    if (index < 0) {
        if (!names_.Add(name, 0)) {
            Check(false);
            return;
        }
        index = names_.Count() - 1;
        namesIndex_.Note(names_, index);
    }
    Check(AddMention(index, branch));
}

// Each name lists each branch once.
bool FilePlan::AddMention(int name, int branch) {
    const int last = nameLast_.At(name);
    if (last > 0 && mentionBranch_.At(last - 1) == branch) return true;
    const int mention = mentionBranch_.Count();
    if (!mentionBranch_.Push(branch) || !mentionNext_.Push(0)) return false;
    const bool linked = last > 0 ? mentionNext_.Set(last - 1, mention + 1) : nameFirst_.Set(name, mention + 1);
    return linked && nameLast_.Set(name, mention + 1);
}

void FilePlan::Evaluated(int line, bool holds) {
    evaluatedLine_ = line;
    evaluatedHolds_ = holds;
}

void FilePlan::Introduced(int line, const char* name) {
    defineLine_ = line;
    if (depth_ > 0) Check(AddFlag(openChain_, kDefines));
    if (introducedIndex_.Find(introduced_, name) >= 0) return;
    if (!introduced_.Add(name, 0)) {
        Check(false);
        return;
    }
    introducedIndex_.Note(introduced_, introduced_.Count() - 1);
}

// An #else holds unless a branch before it was taken: as a candidate it always holds.
void FilePlan::OpenBranch(int line) {
    const bool holds = evaluatedLine_ == line ? evaluatedHolds_ : true;
    Check(branchFirst_.Push(line) && branchChain_.Push(openChain_) && branchHolds_.Push(holds ? 1 : 0));
}

void FilePlan::Processed(int line, int depth, bool skipping) {
    const int before = depth_;
    const bool directive = IsDirective(store_.Line(line));
    if (before == 0 && depth > 0) {
        openChain_ = chainFirst_.Count();
        Check(chainFirst_.Push(line) && chainLast_.Push(line) && chainFlags_.Push(0) &&
              chainBranch_.Push(branchFirst_.Count()));
        OpenBranch(line);
    } else if (before == 1 && depth == 1 && directive && defineLine_ != line) {
        OpenBranch(line);
    }
    int32_t kept = defineLine_ == line ? kKeptDefine : kKeptLine;
    if (before > 0 || depth > 0) {
        Check(lineChain_.Set(line, openChain_ + 1));
        if (skipping || (directive && kept != kKeptDefine)) kept = 0;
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
        Check(AddFlag(openChain_, kReadWhole));
    }
    for (int i = 0; i < messageLines_.Count(); ++i) {
        const int line = messageLines_.At(i);
        const int chain = lineChain_.At(line) - 1;
        if (chain >= 0 && lineKept_.At(line) == 0) Check(AddFlag(chain, kReadWhole));
    }
    for (int branch = branchFirst_.Count() - 1; branch >= 0; --branch) {
        const int chain = branchChain_.At(branch);
        const int next = chainHeld_.At(chain);
        Check(nextHeld_.Set(branch, next));
        if (branchHolds_.At(branch)) Check(chainHeld_.Set(chain, branch + 1));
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

int FilePlan::BranchLast(int branch) const {
    const int chain = branchChain_.At(branch);
    const bool lastOfChain = branch + 1 >= branchFirst_.Count() || branchChain_.At(branch + 1) != chain;
    if (!lastOfChain) return branchFirst_.At(branch + 1) - 1;
    return chainLast_.At(chain) - 1;
}

// The lines of chain that a host reads whose name branches[from..to) test: the
// #if line, those branches up to the first other branch that held, that one, and the #endif.
bool FilePlan::AddChainRanges(int chain, const NumberArray& branches, int from, int to, NumberArray* ranges) const {
    if (ChainHas(chain, kReadWhole)) return AddRange(ranges, chainFirst_.At(chain), chainLast_.At(chain));
    int held = chainHeld_.At(chain) - 1;
    while (held >= 0 && branchMark_.At(held) == hostSerial_) held = nextHeld_.At(held) - 1;
    const int first = chainBranch_.At(chain);
    bool kept = true;
    if (branches.At(from) != first && held != first) {
        kept = AddRange(ranges, chainFirst_.At(chain), chainFirst_.At(chain));
    }
    for (int i = from; kept && i < to && (held < 0 || branches.At(i) < held); ++i) {
        kept = AddRange(ranges, branchFirst_.At(branches.At(i)), BranchLast(branches.At(i)));
    }
    if (kept && held >= 0) kept = AddRange(ranges, branchFirst_.At(held), BranchLast(held));
    return kept && AddRange(ranges, chainLast_.At(chain), chainLast_.At(chain));
}

// The ranges of the chains that test name, in place of what the first load read there.
bool FilePlan::AddRangesOfHost(int name, bool definesOnly, NumberArray* ranges) {
    NumberArray branches;
    for (int m = name >= 0 ? nameFirst_.At(name) : 0; m > 0; m = mentionNext_.At(m - 1)) {
        const int branch = mentionBranch_.At(m - 1);
        // A mention on a line that opened no chain (a stray #elif) changes nothing.
        if (branch >= branchFirst_.Count()) continue;
        const int chain = branchChain_.At(branch);
        if (ChainHas(chain, kDefines)) return AddRange(ranges, 1, store_.Count() > 0 ? store_.Count() : 1);
        if (!branches.Push(branch) || !branchMark_.Set(branch, hostSerial_) || !chainMark_.Set(chain, hostSerial_)) {
            return false;
        }
    }
    NumberArray own;
    for (int from = 0; from < branches.Count();) {
        const int chain = branchChain_.At(branches.At(from));
        int to = from + 1;
        while (to < branches.Count() && branchChain_.At(branches.At(to)) == chain) ++to;
        const bool inCommon = !definesOnly && ChainHas(chain, kReadWhole);
        if (!inCommon && !AddChainRanges(chain, branches, from, to, &own)) return false;
        from = to;
    }
    const NumberArray& common = definesOnly ? commonDefines_ : common_;
    int i = 0;
    int j = 0;
    bool kept = true;
    while (kept && (i < common.Count() || j < own.Count())) {
        const int commonFirst = i < common.Count() ? common.At(i) : INT32_MAX;
        if (j < own.Count() && own.At(j) < commonFirst) {
            kept = AddRange(ranges, own.At(j), own.At(j + 1));
            j += 2;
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

bool FilePlan::RangesFor(const char* host, bool definesOnly, NumberArray* ranges) {
    ranges->Clear();
    ++hostSerial_;
    return AddRangesOfHost(host ? namesIndex_.Find(names_, host) : -1, definesOnly, ranges);
}

// FilePlan: which lines the load of a file as each computer depends on, learnt
// from one load as a computer whose name the file never tests.
//
// A top-level #if and everything up to its #endif is a chain; its #if, each
// #elif and its #else begin its branches. In a chain that tests no name of its
// own, computer K reads what that first load read there, as long as the
// defined names agree. In a chain that does, K takes either a branch that
// tests K, or else the first branch whose condition held in the first load
// among those that do not. So the load as K reads every line outside the
// chains, the lines the first load read inside the chains that do not test K,
// and in each chain that does, its #if line, those branches whole, and its
// #endif. A chain that gave a message whatever is read there (a condition
// refused, a line cut, a level left open) is read whole by every load; and a
// computer with a chain that holds a #define reads the whole file, for the
// defined names may differ from there on.
#pragma once

#include "check/line_store.h"
#include "foundation/number_array.h"
#include "config/key_index.h"
#include "config/line_source.h"
#include "config/load_settings.h"
#include "foundation/text_list.h"
#include "platform/platform.h"

class FilePlan : public LineNotes {
public:
    FilePlan() = default;
    ~FilePlan() = default;
    FilePlan(const FilePlan&) = delete;
    FilePlan& operator=(const FilePlan&) = delete;

    // The first load of file, as settings say (its computer, lines and notes
    // are set here). false when memory ran out: the plan is then no guide.
    bool Study(const Platform& platform, const char* file, LoadSettings settings);

    // Every name a condition tests, upper-cased, once each, in the order met.
    int NameCount() const { return names_.Count(); }
    const char* Name(int i) const { return names_.CStr(i); }
    // A name the file #defines itself (read or skipped) is no computer's.
    bool IsIntroduced(const char* name) const { return introducedIndex_.Find(introduced_, name) >= 0; }

    // The ranges (see PlannedLines) that the load as host (null: any other
    // computer) reads. definesOnly: only as much as decides which lines it
    // reads: its own chains and the #define lines the first load read. false
    // when memory ran out.
    bool RangesFor(const char* host, bool definesOnly, NumberArray* ranges);

    LineStore& Store() { return store_; }

    void Tested(int line, const char* name) override;
    void Evaluated(int line, bool holds) override;
    void Introduced(int line, const char* name) override;
    void Processed(int line, int depth, bool skipping) override;
    // A message of the first load, about line (0: the whole file).
    void NoteMessage(int line);

private:
    static constexpr int32_t kReadWhole = 1;   // every load reads the chain whole
    static constexpr int32_t kDefines = 2;     // the chain holds a #define
    static constexpr int32_t kKeptLine = 1;    // lineKept_: read by the loads outside its chains
    static constexpr int32_t kKeptDefine = 2;  // the same, a #define line

    bool AddMention(int name, int branch);
    void OpenBranch(int line);
    void Finish();
    bool ChainHas(int chain, int32_t flag) const { return (chainFlags_.At(chain) & flag) != 0; }
    bool AddFlag(int chain, int32_t flag) { return chainFlags_.Set(chain, chainFlags_.At(chain) | flag); }
    int BranchLast(int branch) const;
    bool AddChainRanges(int chain, const NumberArray& branches, int from, int to, NumberArray* ranges) const;
    bool AddRangesOfHost(int name, bool definesOnly, NumberArray* ranges);
    void Check(bool kept) { complete_ = complete_ && kept; }

    LineStore store_;
    TextList names_;
    KeyIndex namesIndex_;
    TextList introduced_;
    KeyIndex introducedIndex_;
    NumberArray lineChain_;  // by line: 1 + its chain, 0 outside the chains
    NumberArray lineKept_;   // by line: kKeptLine, kKeptDefine or 0
    NumberArray messageLines_;
    NumberArray chainFirst_;
    NumberArray chainLast_;
    NumberArray chainFlags_;
    NumberArray chainBranch_;    // by chain: its first branch
    NumberArray chainHeld_;      // by chain: 1 + its first branch whose condition held, 0 for none
    NumberArray chainMark_;      // by chain: the serial of the last host that reads it by branches
    NumberArray branchFirst_;    // by branch: its #if, #elif or #else line
    NumberArray branchChain_;
    NumberArray branchHolds_;    // 1: its condition held in the first load (an #else always holds)
    NumberArray nextHeld_;       // by branch: 1 + the next branch of its chain that held, 0 for none
    NumberArray branchMark_;     // by branch: the serial of the last host whose name it tests
    NumberArray mentionBranch_;  // the branches of each name, in a list of their own per name
    NumberArray mentionNext_;    // 1 + the next mention of the same name, 0 for none
    NumberArray nameFirst_;      // by name: 1 + its first mention
    NumberArray nameLast_;
    NumberArray common_;         // the ranges every load reads
    NumberArray commonDefines_;  // the #define lines among them
    int openChain_ = -1;
    int depth_ = 0;
    int defineLine_ = 0;
    int evaluatedLine_ = 0;
    bool evaluatedHolds_ = false;
    int hostSerial_ = 0;
    bool complete_ = true;
};

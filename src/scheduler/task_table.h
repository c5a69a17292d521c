// TaskTable: the loaded schedule, built from the "unit" and "task" entries of a
// configuration file.
#pragma once

#include <cstdint>

#include "foundation/text_list.h"

struct LoadSettings;

class TaskTable {
public:
    static constexpr int32_t kDefaultUnit = 60;
    static constexpr int32_t kRunOnce = 2;
    static constexpr int32_t kHasRun = 4;

    TaskTable() = default;
    ~TaskTable();
    TaskTable(const TaskTable&) = delete;
    TaskTable& operator=(const TaskTable&) = delete;

    void Clear();
    // reload: false for the first load after start, true for every later one.
    // A failed load keeps the previous contents.
    // settings: how the reader reads the file (null: as the computer it runs on).
    bool Load(const char* path, bool reload, const LoadSettings* settings = nullptr);
    bool IsDue(int i, int64_t now) const;

    int Count() const { return Commands().Count(); }
    int32_t Unit() const { return unit_; }
    int64_t& NextRun(int i) { return nextRun_[i]; }
    int32_t& Flags(int i) { return flags_[i]; }
    int64_t NextRun(int i) const { return nextRun_[i]; }
    int32_t Flags(int i) const { return flags_[i]; }
    // Entry i: task i's resolved command line, with its interval in seconds as value.
    const TextList& Commands() const { return lists_[current_]; }
    // The calendar time of the last successful load, from which the delays count.
    int64_t LoadTime() const { return loadTime_; }

private:
    int32_t unit_ = kDefaultUnit;
    int64_t* nextRun_ = nullptr;
    int32_t* flags_ = nullptr;
    // The commands in use, and the list a load builds its commands in, so that
    // a load that runs out of memory leaves the schedule in use as it was.
    TextList lists_[2];
    int current_ = 0;
    int64_t loadTime_ = 0;
};

/*
 * Keeps the tasks in an array and their commands in a list under the same index; the list's count
 * is the number of tasks.
 */
#include "scheduler/state_record.h"

#include <new>

#include "foundation/limits.h"

StateRecord::~StateRecord() {
    Clear();
}

void StateRecord::Clear() {
    delete[] tasks_;
    tasks_ = nullptr;
    commands_.Clear();
    schedulePath.Clear();
    header = StateHeader{};
}

bool StateRecord::AddTask(const StateTask& task, const char* command) {
    if (Count() == kMaxTasks) return false;
    if (!tasks_) tasks_ = new (std::nothrow) StateTask[kMaxTasks];
    if (!tasks_) return false;
    // Taken before Add, which raises the count.
    int index = Count();
    if (!commands_.Add(command, index)) return false;
    tasks_[index] = task;
    return true;
}

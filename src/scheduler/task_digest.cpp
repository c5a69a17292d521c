#include "scheduler/task_digest.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kSeparator = '\n';
constexpr int kNumberSize = 16;

void AddField(Sha256* hash, const char* text) {
    hash->Add(text, std::strlen(text));
    hash->Add(&kSeparator, 1);
}

void AddNumber(Sha256* hash, int32_t number) {
    char text[kNumberSize];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(number));
    AddField(hash, text);
}

void AddTaskFields(Sha256* hash, const TaskKey& task) {
    const char kind[2] = {TaskKindLetter(task.kind), '\0'};
    AddField(hash, kind);
    AddNumber(hash, task.interval);
    AddNumber(hash, task.delay);
    AddField(hash, task.command);
}

}  // namespace

char TaskKindLetter(TaskKind kind) {
    switch (kind) {
    case TaskKind::kPeriodic:
        return kStateKindPeriodic;
    case TaskKind::kBoot:
        return kStateKindBoot;
    case TaskKind::kEveryLoad:
        return kStateKindLoad;
    }
    return kStateKindPeriodic;
}

VariantHash::VariantHash(int32_t unit) {
    AddNumber(&hash_, unit);
}

void VariantHash::AddTask(const TaskKey& task) {
    AddTaskFields(&hash_, task);
}

void TaskId(const TaskKey& task, char* id) {
    Sha256 hash;
    AddTaskFields(&hash, task);
    char hex[kSha256HexSize];
    hash.FinishHex(hex);
    std::memcpy(id, hex, kTaskIdDigits);
    id[kTaskIdDigits] = '\0';
}

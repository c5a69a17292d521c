// What a schedule runs, as digests that an administrator can work out anywhere and
// match across a fleet: two computers that run the same tasks have the same
// variant digest, whatever lines of the file they took them from.
//
// The variant digest is the SHA-256 of the unit and then each task's fields, in the
// table's order, every one followed by a line feed:
//   UNIT LF (KIND LF INTERVAL LF DELAY LF COMMAND LF)...
// (UNIT, INTERVAL and DELAY in decimal seconds, INTERVAL 0 for B and I tasks; KIND
// P, B or I; COMMAND the resolved command line). A task's id is the first
// kTaskIdDigits hexadecimal digits of the SHA-256 of its own four fields, in the
// same form.
#pragma once

#include <cstdint>

#include "foundation/sha256.h"
#include "scheduler/task_place.h"

constexpr int kTaskIdDigits = 12;
constexpr int kTaskIdSize = kTaskIdDigits + 1;

// P, B or I.
char TaskKindLetter(TaskKind kind);

class VariantHash {
public:
    explicit VariantHash(int32_t unit);
    void AddTask(const TaskKey& task);
    // The digest as lower-case hexadecimal; the object is spent afterwards.
    void FinishHex(char* hex) { hash_.FinishHex(hex); }

private:
    Sha256 hash_;
};

// The task's id, kTaskIdDigits lower-case hexadecimal digits, into id (kTaskIdSize bytes).
void TaskId(const TaskKey& task, char* id);

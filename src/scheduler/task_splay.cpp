#include "scheduler/task_splay.h"

#include <cstdio>
#include <cstring>

#include "config/load_settings.h"
#include "foundation/limits.h"
#include "foundation/sha256.h"
#include "foundation/computer_name.h"
#include "scheduler/task_digest.h"

namespace {

constexpr char kSeparator = '\n';
// The digest's leading hexadecimal digits that make the number: 4 bytes.
constexpr int kDigestDigits = 8;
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

uint32_t LeadingDigits(const char* hex) {
    uint32_t number = 0;
    for (int i = 0; i < kDigestDigits; ++i) {
        char digit = hex[i];
        uint32_t value = digit <= '9' ? static_cast<uint32_t>(digit - '0') : static_cast<uint32_t>(digit - 'a' + 10);
        number = number << 4 | value;
    }
    return number;
}

}  // namespace

int32_t SplayOffset(const char* computerName, const TaskKey& task, int32_t splay) {
    if (splay <= 0) return 0;
    Sha256 hash;
    AddField(&hash, computerName);
    const char kind[2] = {TaskKindLetter(task.kind), '\0'};
    AddField(&hash, kind);
    AddNumber(&hash, task.interval);
    AddNumber(&hash, task.delay);
    hash.Add(task.command, std::strlen(task.command));
    char hex[kSha256HexSize];
    hash.FinishHex(hex);
    return static_cast<int32_t>(LeadingDigits(hex) % static_cast<uint32_t>(splay));
}

bool SplayComputerName(FileSystem& files, const LoadSettings* settings, char* name, int size) {
    if (settings && settings->computerName) {
        ShapeComputerName(settings->computerName, name, size);
        return name[0] != '\0';
    }
    if (!OwnComputerName(files, name, size) && size > 0) name[0] = '\0';
    return true;
}

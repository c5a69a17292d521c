/*
 * Reads a text file into memory one time, so that later loads take their lines from there. All
 * lines lie end to end in one buffer, with the start and the flag bits of each in parallel arrays;
 * a line number less one indexes both.
 */
#include "check/line_store.h"

#include <cstring>

#include "foundation/limits.h"

namespace {
constexpr int32_t kCutBit = 1;
constexpr int32_t kUnconvertibleBit = 2;
}  // namespace

bool LineStore::Load(FILE* file, TextEncoding& texts) {
    if (loaded_) return text_;
    loaded_ = true;
    LineReader lines(file, texts);
    text_ = lines.IsText();
    if (!text_) return false;
    char line[kLineSize];
    LineFlags flags;
    while (lines.Next(line, kLineSize, &flags)) {
        // The first line that cannot be kept ends the reading. Load still answers true here, so a
        // caller must also ask Complete().
        if (!Keep(line, flags)) {
            complete_ = false;
            break;
        }
    }
    return true;
}

// The room doubles as it fills: a text grows by small steps otherwise.
bool LineStore::Keep(const char* line, const LineFlags& flags) {
    const int start = bytes_.Length();
    const int length = static_cast<int>(std::strlen(line)) + 1;
    if (bytes_.Capacity() - start < length + 1 && !bytes_.Grow(bytes_.Capacity() + length + 1)) return false;
    const int32_t bits = (flags.cut ? kCutBit : 0) | (flags.unconvertible ? kUnconvertibleBit : 0);
    return bytes_.Append(line, length) && starts_.Push(start) && flags_.Push(bits);
}

LineFlags LineStore::Flags(int number) const {
    LineFlags flags;
    flags.cut = (flags_.At(number - 1) & kCutBit) != 0;
    flags.unconvertible = (flags_.At(number - 1) & kUnconvertibleBit) != 0;
    return flags;
}

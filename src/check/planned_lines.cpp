/*
 * Hands out the stored lines that fall within the given ranges, in ascending order; Begin rewinds
 * to the first range.
 */
#include "check/planned_lines.h"

bool PlannedLines::Begin(FILE* file, TextEncoding& texts) {
    range_ = 0;
    line_ = 0;
    return store_.Load(file, texts);
}

bool PlannedLines::Next(int* number, const char** text, LineFlags* flags) {
    while (range_ + 1 < ranges_.Count()) {
        const int first = ranges_.At(range_);
        const int last = ranges_.At(range_ + 1) < store_.Count() ? ranges_.At(range_ + 1) : store_.Count();
        const int next = line_ < first ? first : line_ + 1;
        if (next <= last) {
            line_ = next;
            *number = next;
            *text = store_.Line(next);
            *flags = store_.Flags(next);
            return true;
        }
        range_ += 2;
    }
    return false;
}

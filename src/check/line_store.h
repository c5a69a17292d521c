// LineStore: the lines of one file, read once as a load reads them, kept for
// the loads that follow, each of which reads only some of them.
#pragma once

#include <cstdio>

#include "foundation/number_array.h"
#include "config/line_reader.h"
#include "foundation/text.h"

class LineStore {
public:
    // Reads the open file once, on the first call; later calls only answer.
    // false when it is no text file.
    bool Load(FILE* file, TextEncoding& texts);
    bool Loaded() const { return loaded_; }
    // false when a line could not be kept for want of memory.
    bool Complete() const { return complete_; }
    // Lines are numbered from 1 to Count().
    int Count() const { return starts_.Count(); }
    const char* Line(int number) const { return bytes_.CStr() + starts_.At(number - 1); }
    LineFlags Flags(int number) const;

private:
    bool Keep(const char* line, const LineFlags& flags);

    Text bytes_;           // every line with its own terminating zero
    NumberArray starts_;   // where line i + 1 begins in bytes_
    NumberArray flags_;    // its LineFlags, as bits
    bool loaded_ = false;
    bool text_ = true;
    bool complete_ = true;
};

// PlannedLines: the lines of a store that one load reads, as ascending ranges
// of line numbers; the store reads the file on the first load that begins.
#pragma once

#include "check/line_store.h"
#include "foundation/number_array.h"
#include "config/line_source.h"

class PlannedLines : public LineSource {
public:
    // ranges holds pairs: the first and the last line of each range. Both must outlive the loads.
    PlannedLines(LineStore& store, const NumberArray& ranges) : store_(store), ranges_(ranges) {}
    ~PlannedLines() = default;

    bool Begin(FILE* file, TextEncoding& texts) override;
    bool Next(int* number, const char** text, LineFlags* flags) override;

private:
    LineStore& store_;
    const NumberArray& ranges_;
    int range_ = 0;  // the pair being read
    int line_ = 0;   // the last line handed out, 0 before the first
};

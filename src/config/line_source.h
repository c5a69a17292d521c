// What a load may read in place of its file's lines, and what it tells of each
// line it reads: a check reads a file once and then reads, as each computer,
// only the lines that computer's load depends on.
#pragma once

#include <cstdio>

#include "config/line_reader.h"

class LineSource {
public:
    // Called once the open file may be read, before the first line: false when
    // it is no text file (as LineReader::IsText tells). texts converts UTF-16 lines.
    virtual bool Begin(FILE* file, TextEncoding& texts) = 0;
    // The next line to read: its number in the file (from 1, ascending), its
    // text as LineReader stores it, and its flags. false after the last.
    virtual bool Next(int* number, const char** text, LineFlags* flags) = 0;

protected:
    ~LineSource() = default;
};

class LineNotes {
public:
    // A name (upper-cased) that the condition on line tests, at each mention.
    virtual void Tested(int line, const char* name) = 0;
    // The condition of the #if or #elif on line was read to its end, and holds or not.
    virtual void Evaluated(int line, bool holds) = 0;
    // The name (upper-cased) of the #define on line, read or skipped.
    virtual void Introduced(int line, const char* name) = 0;
    // Line was processed: depth is the number of open levels after it;
    // skipping tells whether lines were being skipped before it.
    virtual void Processed(int line, int depth, bool skipping) = 0;

protected:
    ~LineNotes() = default;
};

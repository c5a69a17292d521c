// LineReader: the lines of an open configuration file, read the same way in
// every build. CR LF, LF and a lone CR each end a line; a UTF-8 byte-order mark
// at the very start of the file is passed over; every other byte, Ctrl+Z
// included, belongs to its line.
#pragma once

#include <cstdio>

#include "config/config_messages.h"

class LineReader {
public:
    // file is the caller's, opened in binary mode, and stays open.
    explicit LineReader(FILE* file) : file_(file) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line into line, size bytes, stored as fgets stores it: at most
    // size - 1 characters, then '\n' when the line has an end and there is room
    // for it. The rest of a longer line is read up to its end and thrown away,
    // and *cut says so. false, with nothing stored, at the end of the file.
    bool Next(char* line, int size, bool* cut);

private:
    // The next byte without taking it, or EOF.
    int Peek();
    int Take();
    bool Fill();
    void SkipByteOrderMark();

    FILE* file_;
    unsigned char chunk_[kReadChunkSize];
    int position_ = 0;
    int length_ = 0;
    bool started_ = false;
};

// The program's own text from UTF-16: Windows' ANSI code page, as every other
// text of the program is; UTF-8 on POSIX. Neutral values only.
#pragma once

#include <cstdint>

class TextEncoding {
public:
    virtual ~TextEncoding() = default;
    // count UTF-16 code units (in the machine's order) as the program's text
    // into out: at most size - 1 bytes, always terminated; returns the bytes
    // written. A character the text cannot hold becomes '?' and sets *lost;
    // *lost is left alone otherwise.
    virtual int FromUtf16(const uint16_t* units, int count, char* out, int size, bool* lost) = 0;
    // true when the program's texts are UTF-8 (always on POSIX; on Windows when the
    // active code page is UTF-8).
    virtual bool TextsAreUtf8() = 0;
};

// The system's own, in this build.
TextEncoding& SystemTextEncoding();

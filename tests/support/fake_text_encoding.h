// The program's text from UTF-16 as a test says: ASCII is held, every other
// character is lost (shown as '?'), whatever the system's code page holds.
#pragma once

#include "platform/text_encoding.h"

class AsciiTextEncoding : public TextEncoding {
public:
    bool TextsAreUtf8() override { return false; }
    int FromUtf16(const uint16_t* units, int count, char* out, int size, bool* lost) override {
        if (size <= 0) return 0;
        int written = 0;
        for (int i = 0; i < count && written < size - 1; ++i) {
            const bool held = units[i] < 0x80;
            if (!held) *lost = true;
            out[written++] = held ? static_cast<char>(units[i]) : '?';
        }
        out[written] = '\0';
        return written;
    }
};

// The system's own conversion, with the texts said to be UTF-8 or not as a test
// says: the C1 control characters are two bytes of their own only in UTF-8.
class TextsOfCodePage : public TextEncoding {
public:
    explicit TextsOfCodePage(bool utf8) : utf8_(utf8) {}
    bool TextsAreUtf8() override { return utf8_; }
    int FromUtf16(const uint16_t* units, int count, char* out, int size, bool* lost) override {
        return SystemTextEncoding().FromUtf16(units, count, out, size, lost);
    }

private:
    bool utf8_;
};

// The program's text from UTF-16 as a test says: ASCII is held, every other
// character is lost (shown as '?'), whatever the system's code page holds.
#pragma once

#include "platform/text_encoding.h"
#include "support/scoped_interface.h"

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

inline TextEncoding* PutInPlace(TextEncoding* replacement) {
    return SetTextEncoding(replacement);
}
using ScopedTextEncoding = ScopedInterface<TextEncoding>;

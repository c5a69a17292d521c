// May include: nothing. UTF-16 as UTF-8, the text of a POSIX system.
#include "platform/text_encoding.h"

namespace {

constexpr uint32_t kReplacement = '?';

bool IsHighSurrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The UTF-8 bytes of code point into bytes; returns how many.
int EncodeUtf8(uint32_t code, unsigned char* bytes) {
    if (code < 0x80) {
        bytes[0] = static_cast<unsigned char>(code);
        return 1;
    }
    if (code < 0x800) {
        // U+00E9 becomes C3 A9: the top bits 3 go into the first byte, the low six bits 0x29 into
        // the second.
        bytes[0] = static_cast<unsigned char>(0xC0 | (code >> 6));
        bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        // U+20AC becomes E2 82 AC.
        bytes[0] = static_cast<unsigned char>(0xE0 | (code >> 12));
        bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<unsigned char>(0xF0 | (code >> 18));
    bytes[1] = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
    bytes[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
    return 4;
}

// Every code point but a lone surrogate has a UTF-8 form.
class Utf8Encoding : public TextEncoding {
public:
    bool TextsAreUtf8() override { return true; }
    // lost is only ever set to true, so the caller must clear it first. Text cut for lack of room
    // does not set it; the return value excludes the terminating zero. With size 0 or less, out is
    // not touched.
    int FromUtf16(const uint16_t* units, int count, char* out, int size, bool* lost) override {
        if (size <= 0) return 0;
        int written = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t code = units[i];
            if (IsHighSurrogate(code) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                // The ++i consumes the low half, so the loop does not meet it again as a lone
                // surrogate.
                code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
            } else if (IsHighSurrogate(code) || IsLowSurrogate(code)) {
                code = kReplacement;
                *lost = true;
            }
            unsigned char bytes[4];
            const int length = EncodeUtf8(code, bytes);
            // A character goes in whole or not at all, with one byte kept for the zero. With size
            // 4, 'a' followed by a three-byte character stops after 'a' and returns 1.
            if (written + length > size - 1) break;
            for (int b = 0; b < length; ++b) out[written++] = static_cast<char>(bytes[b]);
        }
        out[written] = '\0';
        return written;
    }
};

}  // namespace

TextEncoding& SystemTextEncoding() {
    static Utf8Encoding encoding;
    return encoding;
}

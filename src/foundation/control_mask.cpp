/*
 * Rewrites the text in place in a single pass, with one position for reading and one for writing.
 * Masking never lengthens the text, so the write position cannot overtake the read position and no
 * second buffer is needed.
 */
#include "foundation/control_mask.h"

#include "foundation/foundation_texts.h"
#include "platform/text_encoding.h"

namespace {
// U+0080 to U+009F in UTF-8: the lead byte 0xC2 and a second byte 0x80 to 0x9F.
constexpr unsigned char kC1LeadByte = 0xc2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9f;

bool IsC0Masked(unsigned char c, ControlMask mask) {
    if (c == '\t') return false;
    if (c == '\n') return mask == ControlMask::kLineFeedsToo;
    return c < 0x20 || c == 0x7f;
}

bool IsUtf8C1(const char* at) {
    // Reading the second byte stays in bounds, since the caller stops at the terminator and at[1]
    // is at worst that.
    unsigned char second = static_cast<unsigned char>(at[1]);
    return static_cast<unsigned char>(at[0]) == kC1LeadByte && second >= kC1First && second <= kC1Last;
}
}  // namespace

void MaskControlCharacters(char* text, ControlMask mask) {
    bool utf8 = CurrentTextEncoding().TextsAreUtf8();
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (utf8 && IsUtf8C1(in)) {
            *out++ = kMaskedControlCharacter;
            ++in;
            continue;
        }
        *out++ = IsC0Masked(static_cast<unsigned char>(*in), mask) ? kMaskedControlCharacter : *in;
    }
    *out = '\0';
}

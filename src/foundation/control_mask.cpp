#include "foundation/control_mask.h"

#include <atomic>

#include "foundation/ascii.h"
#include "foundation/foundation_texts.h"

namespace {

// Read by every thread that writes a message.
std::atomic<bool> g_textsHoldUtf8{false};

// U+0080 to U+009F in UTF-8: the lead byte 0xC2 and a second byte 0x80 to 0x9F.
constexpr unsigned char kC1LeadByte = 0xc2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9f;

bool IsUtf8C1(const char* at) {
    unsigned char second = static_cast<unsigned char>(at[1]);
    return static_cast<unsigned char>(at[0]) == kC1LeadByte && second >= kC1First && second <= kC1Last;
}

bool StaysUnmasked(char c, ControlMask mask) {
    return c == '\t' || (c == '\n' && mask == ControlMask::kKeepLineFeeds);
}
}  // namespace

bool TextsHoldUtf8Controls() {
    return g_textsHoldUtf8.load(std::memory_order_relaxed);
}

void SetTextsHoldUtf8Controls(bool utf8) {
    g_textsHoldUtf8.store(utf8, std::memory_order_relaxed);
}

int ControlCharacterBytes(const char* text, bool utf8) {
    if (*text == '\0') return 0;
    if (IsControlCharacter(*text)) return 1;
    return utf8 && IsUtf8C1(text) ? 2 : 0;
}

void MaskControlCharacters(char* text, ControlMask mask) {
    const bool utf8 = TextsHoldUtf8Controls();
    char* out = text;
    for (const char* in = text; *in;) {
        const int bytes = ControlCharacterBytes(in, utf8);
        if (bytes == 0 || (bytes == 1 && StaysUnmasked(*in, mask))) {
            *out++ = *in++;
            continue;
        }
        *out++ = kMaskedControlCharacter;
        in += bytes;
    }
    *out = '\0';
}

// May include: <windows.h>. UTF-16 in the ANSI code page, as the program's other texts are.
#include <windows.h>

#include "platform/text_encoding.h"

namespace {

// A code page without best-fit mappings takes no flags and reports no default
// character: UTF-8 holds every character anyway.
bool TakesNoFlags(UINT codePage) {
    return codePage == CP_UTF8 || codePage == CP_UTF7;
}

// WC_NO_BEST_FIT_CHARS: a character the code page lacks becomes the default
// character, never a look-alike ("Ω" is not "O").
class AnsiEncoding : public TextEncoding {
public:
    bool TextsAreUtf8() override { return GetACP() == CP_UTF8; }
    int FromUtf16(const uint16_t* units, int count, char* out, int size, bool* lost) override {
        if (size <= 0) return 0;
        out[0] = '\0';
        if (count <= 0) return 0;
        const UINT codePage = GetACP();
        const bool plain = TakesNoFlags(codePage);
        BOOL usedDefault = FALSE;
        const wchar_t* wide = reinterpret_cast<const wchar_t*>(units);
        int written = WideCharToMultiByte(codePage, plain ? 0 : WC_NO_BEST_FIT_CHARS, wide, count, out, size - 1,
                                          nullptr, plain ? nullptr : &usedDefault);
        if (written == 0 && count > 0) {
            // Too long for out: the part that fits, unit by unit.
            written = PartThatFits(codePage, plain, wide, count, out, size, &usedDefault);
        }
        out[written] = '\0';
        if (usedDefault) *lost = true;
        return written;
    }

private:
    static int PartThatFits(UINT codePage, bool plain, const wchar_t* wide, int count, char* out, int size,
                            BOOL* usedDefault) {
        int written = 0;
        for (int i = 0; i < count; ++i) {
            char bytes[8];
            const int step = (i + 1 < count && IS_HIGH_SURROGATE(wide[i]) && IS_LOW_SURROGATE(wide[i + 1])) ? 2 : 1;
            BOOL used = FALSE;
            const int length = WideCharToMultiByte(codePage, plain ? 0 : WC_NO_BEST_FIT_CHARS, wide + i, step, bytes,
                                                   sizeof bytes, nullptr, plain ? nullptr : &used);
            if (length <= 0 || written + length > size - 1) break;
            for (int b = 0; b < length; ++b) out[written++] = bytes[b];
            if (used) *usedDefault = TRUE;
            i += step - 1;
        }
        return written;
    }
};

}  // namespace

TextEncoding& SystemTextEncoding() {
    static AnsiEncoding encoding;
    return encoding;
}

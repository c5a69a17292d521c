/*
 * Chooses the text encoding at each call, so a replacement takes effect with the next
 * CurrentTextEncoding(), not in references already held.
 */
#include "platform/text_encoding.h"

namespace {
TextEncoding* g_textEncoding = nullptr;
}

TextEncoding& CurrentTextEncoding() {
    return g_textEncoding ? *g_textEncoding : SystemTextEncoding();
}

TextEncoding* SetTextEncoding(TextEncoding* replacement) {
    TextEncoding* previous = g_textEncoding ? g_textEncoding : &SystemTextEncoding();
    g_textEncoding = replacement;
    return previous;
}

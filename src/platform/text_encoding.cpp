/*
 * Reads and replaces the text encoding in use through a single shared Replaceable slot.
 */
#include "platform/text_encoding.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<TextEncoding, SystemTextEncoding>;
}

TextEncoding& CurrentTextEncoding() {
    return Slot::Current();
}

TextEncoding* SetTextEncoding(TextEncoding* replacement) {
    return Slot::Set(replacement);
}

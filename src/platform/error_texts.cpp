/*
 * Both functions share one Replaceable slot type, built on SystemErrorTexts; no state is kept
 * here.
 */
#include "platform/error_texts.h"

#include "platform/replaceable.h"

namespace {
using Slot = Replaceable<ErrorTexts, SystemErrorTexts>;
}

ErrorTexts& CurrentErrorTexts() {
    return Slot::Current();
}

ErrorTexts* SetErrorTexts(ErrorTexts* replacement) {
    return Slot::Set(replacement);
}

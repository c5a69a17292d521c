// May include: <windows.h>. The ANSI texts are in the active code page, which an
// application manifest (or the system's setting) can make UTF-8.
#include <windows.h>

#include "platform/text_encoding.h"

namespace {
class Win32TextEncoding : public TextEncoding {
public:
    bool TextsAreUtf8() override { return GetACP() == CP_UTF8; }
};
}  // namespace

TextEncoding& SystemTextEncoding() {
    static Win32TextEncoding instance;
    return instance;
}

// May include: nothing of the system's. Linux texts are UTF-8.
#include "platform/text_encoding.h"

namespace {
class PosixTextEncoding : public TextEncoding {
public:
    bool TextsAreUtf8() override { return true; }
};
}  // namespace

TextEncoding& SystemTextEncoding() {
    static PosixTextEncoding instance;
    return instance;
}

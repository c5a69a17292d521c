#include "foundation/json_text.h"

#include <cstdio>

namespace {

constexpr int kNumberSize = 24;
constexpr int kEscapeSize = 8;
constexpr unsigned char kFirstPrintable = 0x20;

}  // namespace

bool AppendJsonString(Text* out, const char* value) {
    bool kept = out->AppendCStr("\"");
    const char* run = value;
    for (const char* c = value; kept && *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte >= kFirstPrintable && byte != '"' && byte != '\\') continue;
        char escape[kEscapeSize];
        if (byte < kFirstPrintable) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
        } else {
            std::snprintf(escape, sizeof escape, "\\%c", *c);
        }
        kept = out->Append(run, static_cast<int>(c - run)) && out->AppendCStr(escape);
        run = c + 1;
    }
    return kept && out->AppendCStr(run) && out->AppendCStr("\"");
}

bool AppendJsonNumber(Text* out, int64_t value) {
    char number[kNumberSize];
    std::snprintf(number, sizeof number, "%lld", static_cast<long long>(value));
    return out->AppendCStr(number);
}

bool AppendJsonName(Text* out, const char* name) {
    return AppendJsonString(out, name) && out->AppendCStr(":");
}

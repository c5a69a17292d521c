#include "foundation/json_text.h"

#include <cstdio>

namespace {

constexpr int kNumberSize = 24;
constexpr int kEscapeSize = 8;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kFirstNonAscii = 0x80;

bool Continues(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence that starts at text (RFC 3629: no
// overlong form, no surrogate, nothing above U+10FFFF), or 0 when it starts none.
int Utf8SequenceLength(const unsigned char* text) {
    const unsigned char lead = text[0];
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text[1] < low || text[1] > high) return 0;
    for (int i = 2; i < length; ++i) {
        if (!Continues(text[i])) return 0;
    }
    return length;
}

// The escape of byte, or "" for one that stands as it is.
void EscapeOf(unsigned char byte, char* escape) {
    escape[0] = '\0';
    if (byte < kFirstPrintable || byte >= kFirstNonAscii) {
        std::snprintf(escape, kEscapeSize, "\\u%04x", static_cast<unsigned>(byte));
    } else if (byte == '"' || byte == '\\') {
        std::snprintf(escape, kEscapeSize, "\\%c", static_cast<char>(byte));
    }
}

}  // namespace

bool AppendJsonString(Text* out, const char* value) {
    bool kept = out->AppendCStr("\"");
    const char* run = value;
    for (const char* c = value; kept && *c; ++c) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(c);
        const int sequence = bytes[0] >= kFirstNonAscii ? Utf8SequenceLength(bytes) : 0;
        if (sequence > 0) {
            c += sequence - 1;
            continue;
        }
        char escape[kEscapeSize];
        EscapeOf(bytes[0], escape);
        if (escape[0] == '\0') continue;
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

bool AppendJsonThousandths(Text* out, int64_t thousandths) {
    const char* sign = thousandths < 0 ? "-" : "";
    const uint64_t size = thousandths < 0 ? 0 - static_cast<uint64_t>(thousandths) : static_cast<uint64_t>(thousandths);
    char number[kNumberSize];
    std::snprintf(number, sizeof number, "%s%llu.%03llu", sign, static_cast<unsigned long long>(size / 1000),
                  static_cast<unsigned long long>(size % 1000));
    return out->AppendCStr(number);
}

bool AppendJsonName(Text* out, const char* name) {
    return AppendJsonString(out, name) && out->AppendCStr(":");
}

#include "foundation/prom_text.h"

#include <cstdio>

namespace {

constexpr int kNumberSize = 24;

bool AppendLine(Text* out, const char* a, const char* b, const char* c, const char* d) {
    return out->AppendCStr(a) && out->AppendCStr(b) && out->AppendCStr(c) && out->AppendCStr(d) &&
           out->AppendCStr("\n");
}

// The escape of a character of a label value, or null for one that stands as it is.
const char* EscapeOf(char c) {
    switch (c) {
    case '\\':
        return "\\\\";
    case '"':
        return "\\\"";
    case '\n':
        return "\\n";
    default:
        return nullptr;
    }
}

}  // namespace

bool AppendPromFamily(Text* out, const char* name, const char* type, const char* help) {
    return AppendLine(out, "# HELP ", name, " ", help) && AppendLine(out, "# TYPE ", name, " ", type);
}

bool AppendPromLabelValue(Text* out, const char* value) {
    bool kept = out->AppendCStr("\"");
    const char* run = value;
    for (const char* c = value; kept && *c; ++c) {
        const char* escape = EscapeOf(*c);
        if (!escape) continue;
        kept = out->Append(run, static_cast<int>(c - run)) && out->AppendCStr(escape);
        run = c + 1;
    }
    return kept && out->AppendCStr(run) && out->AppendCStr("\"");
}

namespace {

bool AppendSampleName(Text* out, const char* name, const PromLabel* labels, int count) {
    bool kept = out->AppendCStr(name);
    for (int i = 0; kept && i < count; ++i) {
        kept = out->AppendCStr(i == 0 ? "{" : ",") && out->AppendCStr(labels[i].name) && out->AppendCStr("=") &&
               AppendPromLabelValue(out, labels[i].value);
    }
    return kept && (count == 0 || out->AppendCStr("}"));
}

}  // namespace

bool AppendPromSample(Text* out, const char* name, const PromLabel* labels, int count, int64_t value) {
    char number[kNumberSize];
    std::snprintf(number, sizeof number, " %lld\n", static_cast<long long>(value));
    return AppendSampleName(out, name, labels, count) && out->AppendCStr(number);
}

bool AppendPromSampleMilli(Text* out, const char* name, const PromLabel* labels, int count, int64_t thousandths) {
    const char* sign = thousandths < 0 ? "-" : "";
    const uint64_t size = thousandths < 0 ? 0 - static_cast<uint64_t>(thousandths) : static_cast<uint64_t>(thousandths);
    char number[kNumberSize];
    std::snprintf(number, sizeof number, " %s%llu.%03llu\n", sign, static_cast<unsigned long long>(size / 1000),
                  static_cast<unsigned long long>(size % 1000));
    return AppendSampleName(out, name, labels, count) && out->AppendCStr(number);
}

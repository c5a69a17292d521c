// The helpers' texts come as one argument each: "\n" in one stands for a line end.
#pragma once

#include <string>

inline std::string EscapedLines(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (c[0] == '\\' && c[1] == 'n') {
            out += '\n';
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

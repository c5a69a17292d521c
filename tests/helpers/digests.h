// The digests a load gives, worked out from the file's text and the tasks' fields as an
// administrator would (task_digest.h), for the tests to expect.
#pragma once

#include <string>
#include <vector>

#include "foundation/sha256.h"

inline std::string Sha256Hex(const std::string& bytes) {
    Sha256 hash;
    hash.Add(bytes.data(), bytes.size());
    char hex[kSha256HexSize];
    hash.FinishHex(hex);
    return hex;
}

// unit, then each task's kind, interval, delay and command: every field followed by a line feed.
inline std::string VariantDigestOf(int unit, const std::vector<std::vector<std::string>>& tasks) {
    std::string form = std::to_string(unit) + "\n";
    for (const auto& task : tasks) {
        for (const std::string& field : task) form += field + "\n";
    }
    return Sha256Hex(form);
}

// The end of event 100's text for a file of that text and that variant.
inline std::string DigestsPart(const std::string& fileText, const std::string& variant) {
    return " digest [" + Sha256Hex(fileText) + "] variant [" + variant + "]";
}

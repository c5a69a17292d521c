// Fuzzes ConfigReader::Load. Besides the sanitizers' findings it checks what
// must hold for every file: it is refused whole exactly when it is no text file;
// the stored entries are exactly what the entries seen by OnEntry make of them (a
// '+' key appends, any other key replaces the value of its first equal key in
// place), every key and value fits its buffer and holds no control character,
// and the computer's name is defined first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/config_reader.h"
#include "foundation/control_mask.h"
#include "foundation/limits.h"
#include "foundation/log.h"
#include "foundation/log_sink.h"
#include "fuzz_files.h"
#include "platform/text_encoding.h"
#include "support/fake_platform.h"

namespace {
using Entries = std::vector<std::pair<std::string, std::string>>;

class RecordingReader : public ConfigReader {
public:
    RecordingReader(MessageSink& sink, const Platform& platform) : ConfigReader(sink, platform) {}
    void OnEntry(const char* key, const char* value) override {
        seen.emplace_back(key, value);
        ConfigReader::OnEntry(key, value);
    }
    Entries seen;
};

void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "config reader: %s: [%s]\n", what, detail.c_str());
    std::abort();
}

Entries Stored(const ConfigReader& reader) {
    if (reader.Keys().Count() != reader.Values().Count()) Fail("keys and values differ in number", "");
    Entries stored;
    for (int i = 0; i < reader.Keys().Count(); ++i) {
        if (reader.Keys().Value(i) != 0 || reader.Values().Value(i) != 0) Fail("an entry's number is not 0", "");
        stored.emplace_back(reader.Keys().CStr(i), reader.Values().CStr(i));
    }
    return stored;
}

Entries ExpectedFrom(const Entries& seen) {
    Entries expected;
    for (const auto& [key, value] : seen) {
        if (!key.empty() && key[0] == '+') {
            expected.emplace_back(key.substr(1), value);
            continue;
        }
        auto found = expected.begin();
        while (found != expected.end() && found->first != key) ++found;
        if (found == expected.end()) {
            expected.emplace_back(key, value);
        } else {
            found->second = value;
        }
    }
    return expected;
}

void CheckText(const std::string& text, size_t maxLength, const char* what) {
    if (text.size() > maxLength) Fail(what, text);
    for (unsigned char c : text) {
        if (c < 0x20) Fail(what, text);
    }
}

std::vector<std::string> Names(const TextList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.emplace_back(list.CStr(i));
    return names;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetLogPath("/dev/null");
    // What the program's entry tells once, from the text encoding the fake hands over: the system's.
    SetTextsHoldUtf8Controls(SystemTextEncoding().TextsAreUtf8());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FakePlatform fake;
    fake.executablePath = FuzzExecutablePath();
    const Platform platform = fake.Interfaces();
    const std::string& path = WriteFuzzInput(data, size);

    LogSink sink(platform);
    RecordingReader reader(sink, platform);
    const bool noText = IsNoTextFile(data, size);
    if (reader.Load(path.c_str()) != 1) {
        // Only a file that is no text file is refused once it opened.
        if (!noText) Fail("an existing text file was not read", path);
        if (!reader.seen.empty() || reader.Keys().Count() != 0) Fail("a file refused whole gave entries", path);
        return 0;
    }
    if (noText) Fail("a file that is no text file was read", path);
    for (const auto& [key, value] : reader.seen) {
        CheckText(key, kKeySize - 1, "key seen by OnEntry does not fit or holds a control character");
        CheckText(value, kValueSize - 1, "value seen by OnEntry does not fit or holds a control character");
    }
    Entries stored = Stored(reader);
    if (stored != ExpectedFrom(reader.seen)) Fail("stored entries differ from the entries seen", path);
    std::vector<std::string> names = Names(reader.DefinedNames());
    if (names.empty() || names[0] != fake.computerName) Fail("the computer's name is not defined first", "");
    for (const std::string& name : names) CheckText(name, kWordSize - 1, "defined name");
    return 0;
}

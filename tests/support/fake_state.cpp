/*
 * Replaces files in memory and answers service queries from preset fields, with failures on
 * request. A scope object installs the doubles through the platform's setters and, at its end,
 * puts back what those returned.
 */
#include "support/fake_state.h"

bool FakeFileReplacer::ReplaceFile(const char* path, const char* bytes, size_t size, uint32_t* error) {
    ++writes;
    if (failTimes_ != 0) {
        // Only a positive count runs down: after Fail(5, 2) two calls fail and the third succeeds,
        // while -1 stays as it is.
        if (failTimes_ > 0) --failTimes_;
        *error = failCode_;
        return false;
    }
    // A failed disk write returns before the map changes, so files keeps its earlier content.
    if (toDisk && !SystemFileReplacer().ReplaceFile(path, bytes, size, error)) return false;
    files[path] = std::string(bytes, size);
    return true;
}

void FakeFileReplacer::Fail(uint32_t code, int times) {
    failCode_ = code;
    failTimes_ = times;
}

bool FakeServiceQuery::QueryServiceState(const char* name, uint32_t* answer, uint32_t* code) {
    asked.push_back(name);
    if (fails) {
        *code = error;
        return false;
    }
    *answer = state;
    return true;
}

ScopedStatePlatform::ScopedStatePlatform(FakeFileReplacer& replacer, FakeProcessIdentity& identity,
                                         FakeServiceQuery& query)
    : replacer_(SetFileReplacer(&replacer)), identity_(SetProcessIdentity(&identity)), query_(SetServiceQuery(&query)) {}

ScopedStatePlatform::~ScopedStatePlatform() {
    SetFileReplacer(replacer_);
    SetProcessIdentity(identity_);
    SetServiceQuery(query_);
}

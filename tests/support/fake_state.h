// Test doubles of the platform's whole-file replace, process id and service query.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/file_replace.h"
#include "platform/process_identity.h"
#include "platform/service_query.h"

// Keeps every file it is given in memory; with toDisk, also replaces it on disk
// through the system's own. Fails on purpose when told.
class FakeFileReplacer : public FileReplacer {
public:
    bool ReplaceFile(const char* path, const char* bytes, size_t size, uint32_t* error) override;
    // The next `times` calls fail with code (times < 0: every call).
    void Fail(uint32_t code, int times = -1);

    std::map<std::string, std::string> files;
    int writes = 0;
    bool toDisk = false;

private:
    uint32_t failCode_ = 0;
    int failTimes_ = 0;
};

class FakeProcessIdentity : public ProcessIdentity {
public:
    uint32_t ProcessId() override { return id; }
    uint32_t id = 4242;
};

// Answers with state, or fails with error when fails is set; notes every name asked.
class FakeServiceQuery : public ServiceQuery {
public:
    bool QueryServiceState(const char* name, uint32_t* state, uint32_t* error) override;

    uint32_t state = kServiceNotInstalled;
    bool fails = false;
    uint32_t error = 5;
    std::vector<std::string> asked;
};

// Puts the three in place for one scope.
class ScopedStatePlatform {
public:
    ScopedStatePlatform(FakeFileReplacer& replacer, FakeProcessIdentity& identity, FakeServiceQuery& query);
    ~ScopedStatePlatform();
    ScopedStatePlatform(const ScopedStatePlatform&) = delete;
    ScopedStatePlatform& operator=(const ScopedStatePlatform&) = delete;

private:
    FileReplacer* replacer_;
    ProcessIdentity* identity_;
    ServiceQuery* query_;
};

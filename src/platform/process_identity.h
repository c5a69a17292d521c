// Which process this is, as the system numbers it.
#pragma once

#include <cstdint>

class ProcessIdentity {
public:
    virtual ~ProcessIdentity() = default;
    virtual uint32_t ProcessId() = 0;
};

// The one in use: a test's, else the system's.
ProcessIdentity& CurrentProcessIdentity();
// A test puts its own in place (null: the system's again); returns the one replaced.
ProcessIdentity* SetProcessIdentity(ProcessIdentity* replacement);
ProcessIdentity& SystemProcessIdentity();

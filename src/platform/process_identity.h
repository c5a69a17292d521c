// Which process this is, as the system numbers it.
#pragma once

#include <cstdint>

class ProcessIdentity {
public:
    virtual ~ProcessIdentity() = default;
    virtual uint32_t ProcessId() = 0;
};

ProcessIdentity& SystemProcessIdentity();

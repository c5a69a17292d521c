// Error codes of the Linux build's own, beside the errno values: they lie above
// every errno value, in the range Windows leaves to applications (bit 29 set).
#pragma once

#include <cstdint>

// The installer asked for the service manager, which this build does not have.
constexpr uint32_t kNoServiceManagerError = 0x20000001;

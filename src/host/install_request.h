// The words after "install": when the service starts, and what the Windows
// package's own install asks for besides.
#pragma once

#include "platform/service_registry.h"

struct InstallRequest {
    StartType start = StartType::kDemand;
    bool takeOver = false;           // --take-over: a registration that is there becomes this program's
    bool replaceOldExample = false;  // --replace-old-example
};

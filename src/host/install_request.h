// The words after "install": when the service starts, and what the Windows
// package's own install asks for besides.
#pragma once

#include "platform/platform.h"

struct InstallRequest {
    StartType start = StartType::kDemand;
    bool takeOver = false;           // --take-over: a registration that is there becomes this program's
    bool replaceOldExample = false;  // --replace-old-example
};

// Reads argv[first..argc); on wrong words prints the message and the usage lines, and returns false.
bool ReadInstallRequest(int argc, char** argv, int first, InstallRequest* request);

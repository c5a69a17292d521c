// The words after "install".
#pragma once

#include "host/install_request.h"

// Reads argv[first..argc); on wrong words prints the message and the usage lines, and returns false.
bool ReadInstallRequest(int argc, char** argv, int first, InstallRequest* request);

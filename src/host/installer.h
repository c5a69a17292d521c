// Registration of the service with the service manager, and its removal.
#pragma once

#include "host/install_request.h"
#include "platform/platform.h"

// Each true when it did what it was asked.
bool InstallService(const Platform& platform, const InstallRequest& request = InstallRequest());
bool RemoveService(const Platform& platform);

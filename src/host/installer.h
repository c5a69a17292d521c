// Registration of the service with the service manager, and its removal.
#pragma once

// Each true when it did what it was asked.
bool InstallService();
bool RemoveService();

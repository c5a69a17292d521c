#pragma once

constexpr const char kServiceName[] = "Morvane";
constexpr const char kServiceDisplayName[] = "Morvane Execute";
constexpr const char kProgramName[] = "morvane";
// The one line that the services console shows under the display name. The MSI's
// build reads it from here, so that the package and `install` describe the service alike.
constexpr const char kServiceDescription[] =
    "Starts the command lines scheduled in morvane.ini beside the program; errors go to morvane.log.";

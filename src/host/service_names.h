/*
 * Names used for service registration, the event source and console messages.
 */
#pragma once

constexpr const char kServiceName[] = "Morvane";
constexpr const char kServiceDisplayName[] = "Morvane Execute";
constexpr const char kProgramName[] = "morvane";

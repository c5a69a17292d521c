// morvane status --json: the facts of status as one JSON object (the field names
// are the README's), for a collector to read. The exit status is that of status.
#pragma once

struct Platform;

int RunStatusJson(const Platform& platform, const char* serviceName);

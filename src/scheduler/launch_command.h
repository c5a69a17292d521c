#pragma once

// Starts commandLine as an independent process; true when it was created.
bool LaunchCommand(const char* commandLine);

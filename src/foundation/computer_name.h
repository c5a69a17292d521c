// A computer's name as the system keeps it: its NetBIOS form. The POSIX
// platform shapes the host name so, and the check shapes --as-host the same way.
#pragma once

// Copies name into buffer (size bytes): cut at its first '.' (a Windows
// computer name cannot hold one), upper-cased, at most 15 characters.
void ShapeComputerName(const char* name, char* buffer, int size);

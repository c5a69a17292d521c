// A computer's name as Windows keeps it: its NetBIOS form. The system's name is
// read so (a POSIX host name comes whole), and the check shapes --as-host the same way.
#pragma once

class FileSystem;

// Copies name into buffer (size bytes): cut at its first '.' (a Windows
// computer name cannot hold one), upper-cased, at most 15 characters.
void ShapeComputerName(const char* name, char* buffer, int size);

// This computer's name, shaped, into buffer (size bytes); false when the system
// gives none.
bool OwnComputerName(FileSystem& files, char* buffer, int size);

// A computer's name as the system keeps it.
#pragma once

// Copies name into buffer (size bytes) upper-cased and cut to the computer-name
// limit of 15 characters, as the system's own name is.
void ShapeComputerName(const char* name, char* buffer, int size);

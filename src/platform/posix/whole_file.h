// Files written whole on the Linux build.
#pragma once

#include <cstddef>

// Writes all size bytes, again after each interruption or short write. Returns 0 or the errno value.
int WriteAll(int descriptor, const char* bytes, size_t size);

// path replaced whole by bytes: written beside it at path + temporarySuffix (a leftover
// there removed first), made readable by all, flushed, then renamed over path. Returns 0
// or the errno value; a failure leaves no temporary file behind.
int ReplaceWholeFile(const char* path, const char* temporarySuffix, const char* bytes, size_t size);

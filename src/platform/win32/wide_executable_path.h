// The executable's path in the ANSI code page, never another path that looks like it.
#pragma once

#include <cstdint>

// The path, asked for in wide characters and converted without best-fit
// mappings. false with ERROR_NO_UNICODE_TRANSLATION when the code page cannot
// hold one of its characters, ERROR_INSUFFICIENT_BUFFER when it does not fit.
bool WideExecutablePath(char* buffer, int size, uint32_t* error);

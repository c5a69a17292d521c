// Texts of the system's error codes.
#pragma once

#include <cstdint>

// The system's text for code without its trailing line breaks ("" when there is none).
char* SystemErrorText(uint32_t code, char* buffer, int size);
// "text (0xcode)" for code; "" when there is no text or it does not fit.
char* LastErrorText(uint32_t code, char* buffer, int size);

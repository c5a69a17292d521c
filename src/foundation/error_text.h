// Texts of the system's error codes.
#pragma once

#include <cstdint>

class ErrorTexts;

// The system's text for code without its trailing line breaks ("" when there is none).
char* SystemErrorText(ErrorTexts& texts, uint32_t code, char* buffer, int size);
// "text (0xcode)" for code; "" when there is no text or it does not fit.
char* LastErrorText(ErrorTexts& texts, uint32_t code, char* buffer, int size);

// Texts of the system's last error.
#pragma once

// The system's text for the last error without its trailing line breaks ("" when there is none).
char* SystemErrorText(char* buffer, int size);
// The same for a given code.
char* ErrorCodeText(unsigned code, char* buffer, int size);
// "text (0xcode)" for the last error; "" when there is no text or it does not fit.
char* LastErrorText(char* buffer, int size);

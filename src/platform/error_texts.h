// The system's own texts for its error codes.
#pragma once

#include <cstdint>

class ErrorTexts {
public:
    virtual ~ErrorTexts() = default;

    // The system's text for code, as the system gives it (trailing line breaks
    // included); false, with buffer empty, when the system has none.
    virtual bool ErrorText(uint32_t code, char* buffer, int size) = 0;
};

// The real one of this build.
ErrorTexts& SystemErrorTexts();

// Character tests and case folding by ASCII alone, whatever the C library's locale:
// bytes from 0x80 up are never letters, blanks or control characters.
#pragma once

// A blank between words: space or tab.
inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Below 0x20, or DEL.
inline bool IsControlCharacter(char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// 'a' to 'z' as 'A' to 'Z'; every other byte as it is.
inline char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Equal when the letters' case is ignored.
bool EqualsIgnoringCase(const char* left, const char* right);

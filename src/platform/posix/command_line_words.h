// A Windows command line read as the words a POSIX program receives.
#pragma once

// Splits line in place by the Windows rules: blanks (space, tab) separate words
// outside double quotes; a double quote opens or closes a quoted stretch and is
// dropped; backslashes count only before a double quote, where each pair yields
// one backslash and an odd one left over yields the double quote itself.
// words receives a pointer to each word, then a null pointer. Returns the number
// of words, or -1 when they and the null pointer do not fit capacity.
int SplitCommandWords(char* line, char** words, int capacity);

// A Windows command line read as the words a POSIX program receives: the POSIX
// launcher starts them, and the check probes the first of them. Portable.
#pragma once

// Splits line in place by the Windows rules: blanks (space, tab) separate words
// outside double quotes; a double quote opens or closes a quoted stretch and is
// dropped; backslashes count only before a double quote, where each pair yields
// one backslash and an odd one left over yields the double quote itself.
// words receives a pointer to each word, then a null pointer. Returns the number
// of words, or -1 when they and the null pointer do not fit capacity.
int SplitCommandWords(char* line, char** words, int capacity);

// The program a start of line runs: its first word by the same rules, into
// program (size bytes). false when there is none, or when it does not fit.
bool FirstCommandWord(const char* line, char* program, int size);

// A command line read into the words a process started from it receives, on a
// copy of its own: the words of SplitCommandWords with room for every one.
class CommandWords {
public:
    CommandWords() = default;
    ~CommandWords();
    CommandWords(const CommandWords&) = delete;
    CommandWords& operator=(const CommandWords&) = delete;

    // 0, or ENOMEM, or EINVAL when the line holds no word.
    int Read(const char* commandLine);
    int Count() const { return count_; }
    const char* Word(int i) const { return words_[i]; }
    // The words, then the null pointer, as an argument vector is given.
    char** Words() const { return words_; }

private:
    char* line_ = nullptr;
    char** words_ = nullptr;
    int count_ = 0;
};

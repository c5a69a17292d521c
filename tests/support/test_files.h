// Files for tests: a fresh directory per test, and whole-file reads and writes.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // The path of name inside the directory, with the platform's separator.
    std::string File(const std::string& name) const;

private:
    std::string path_;
};

char PathSeparator();
void WriteFile(const std::string& path, const std::string& content);
// "" when the file does not exist.
std::string ReadFile(const std::string& path);
// The same for a file written in text mode: Windows' CR LF line ends read as LF.
std::string ReadTextFile(const std::string& path);
bool FileExists(const std::string& path);

// Points the log at a file of its own for one scope, and reads it back.
class ScopedLog {
public:
    ScopedLog();
    ~ScopedLog();
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;

    std::string Text() const { return ReadTextFile(path_); }
    const std::string& Path() const { return path_; }

private:
    TempDir dir_;
    std::string path_;
};

// Sends console output to a file for one scope, in console mode, and reads it back.
class ScopedConsole {
public:
    ScopedConsole();
    ~ScopedConsole();
    ScopedConsole(const ScopedConsole&) = delete;
    ScopedConsole& operator=(const ScopedConsole&) = delete;

    std::string Text() const;

private:
    TempDir dir_;
    std::string path_;
    void* stream_;
};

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

// Whether the system's texts hold the C1 control characters in UTF-8, said for one
// scope as a process's entry says it from its platform; at the end, not said, as in a
// new process. A test whose run says it (the program's entry does) holds one too.
class ScopedUtf8Controls {
public:
    explicit ScopedUtf8Controls(bool utf8 = false);
    ~ScopedUtf8Controls();
    ScopedUtf8Controls(const ScopedUtf8Controls&) = delete;
    ScopedUtf8Controls& operator=(const ScopedUtf8Controls&) = delete;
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

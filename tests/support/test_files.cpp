/*
 * Creates throwaway directories for tests, reads and writes whole files, and redirects
 * process-wide settings for one scope. The log and console scopes place their file in a TempDir
 * member and undo the redirection in the destructor's body, before that member deletes the
 * directory. Scopes of one kind do not nest: the inner one's end resets the setting instead of
 * going back to the outer's.
 */
#include "support/test_files.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/console.h"
#include "foundation/control_mask.h"
#include "foundation/log.h"

namespace fs = std::filesystem;

namespace {
std::atomic<int> g_sequence{0};
}

TempDir::TempDir() {
    fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("morvane-test-" + std::to_string(std::rand()) + "-" +
                                     std::to_string(g_sequence++));
        std::error_code error;
        // True only when this call made the directory. An unseeded std::rand gives each process
        // the same series, so two processes can try one name; the loser draws another.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code error;
    fs::remove_all(path_, error);
}

std::string TempDir::File(const std::string& name) const {
    return path_ + PathSeparator() + name;
}

char PathSeparator() {
#if defined(_WIN32)
    return '\\';
#else
    return '/';
#endif
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ReadTextFile(const std::string& path) {
    std::string text = ReadFile(path);
#if defined(_WIN32)
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // "a\r\nb\rc" reads as "a\nb\rc": a CR that no LF follows is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i];
    }
    return plain;
#else
    return text;
#endif
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

ScopedLog::ScopedLog() : path_(dir_.File("test.log")) {
    SetLogPath(path_.c_str());
}

ScopedLog::~ScopedLog() {
    ResetLogPath();
}

ScopedUtf8Controls::ScopedUtf8Controls(bool utf8) {
    SetTextsHoldUtf8Controls(utf8);
}

ScopedUtf8Controls::~ScopedUtf8Controls() {
    SetTextsHoldUtf8Controls(false);
}

ScopedConsole::ScopedConsole() : path_(dir_.File("console.txt")) {
    stream_ = std::fopen(path_.c_str(), "wb");
    SetConsoleStream(static_cast<FILE*>(stream_));
    SetConsoleMode(true);
}

ScopedConsole::~ScopedConsole() {
    SetConsoleMode(false);
    SetConsoleStream(nullptr);
    // Closed once the console no longer points at it, and before dir_ is removed, as Windows
    // normally refuses to delete a file opened this way.
    std::fclose(static_cast<FILE*>(stream_));
}

std::string ScopedConsole::Text() const {
    // ReadFile opens the file anew and sees only what has left the stream's buffer.
    std::fflush(static_cast<FILE*>(stream_));
    return ReadFile(path_);
}

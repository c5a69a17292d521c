/* The child of the launch measurements: writes the calendar time at which it
 * started, in nanoseconds since 1970, to the file named by its argument
 * ("-a FILE" appends a line instead). Tiny and static, so that its own start
 * costs as little as a program's start can. */
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>

static unsigned long long NowNanoseconds(void) {
    FILETIME time;
    GetSystemTimePreciseAsFileTime(&time);
    unsigned long long ticks = ((unsigned long long)time.dwHighDateTime << 32) | time.dwLowDateTime;
    return (ticks - 116444736000000000ULL) * 100ULL;
}

static int WriteText(const char* path, int append, const char* text, int length) {
    HANDLE file = CreateFileA(path, append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text, (DWORD)length, &written, NULL);
    CloseHandle(file);
    return ok && written == (DWORD)length ? 0 : 1;
}
#else
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

static unsigned long long NowNanoseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (unsigned long long)now.tv_sec * 1000000000ULL + (unsigned long long)now.tv_nsec;
}

static int WriteText(const char* path, int append, const char* text, int length) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int file = open(path, flags, 0644);
    if (file < 0) return 1;
    ssize_t written = write(file, text, (size_t)length);
    return close(file) == 0 && written == length ? 0 : 1;
}
#endif

int main(int argc, char** argv) {
    unsigned long long started = NowNanoseconds();
    int append = argc == 3 && strcmp(argv[1], "-a") == 0;
    if (argc != 2 && !append) return 2;
    char text[32];
    int length = snprintf(text, sizeof text, "%llu\n", started);
    return WriteText(argv[append ? 2 : 1], append, text, length);
}

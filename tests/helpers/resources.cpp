// Reads an executable's resources as Windows' own tools show them:
//   morvane_resources message MODULE ID [STRING...]
//     loads MODULE as a data file and formats the message table's entry ID with
//     the strings given, as Event Viewer does, and prints the text as it is;
//   morvane_resources version FILE
//     prints the version fields of FILE's properties, one "name=value" line each.
// Exit status 0, 1 when the file or the entry cannot be read, 2 for a wrong call.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int FormatEventMessage(const char* path, const char* id, char** strings, int count) {
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        std::fprintf(stderr, "LoadLibraryEx failed: %lu\n", GetLastError());
        return 1;
    }
    std::vector<DWORD_PTR> arguments(static_cast<size_t>(count) + 1, 0);
    for (int i = 0; i < count; ++i) arguments[static_cast<size_t>(i)] = reinterpret_cast<DWORD_PTR>(strings[i]);
    char* text = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER, module,
        static_cast<DWORD>(std::strtoul(id, nullptr, 0)), 0, reinterpret_cast<char*>(&text), 0,
        reinterpret_cast<va_list*>(arguments.data()));
    DWORD error = GetLastError();
    FreeLibrary(module);
    if (length == 0) {
        std::fprintf(stderr, "FormatMessage failed: %lu\n", error);
        return 1;
    }
    // The text's own line ends, untranslated.
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(text, 1, length, stdout);
    LocalFree(text);
    return 0;
}

int PrintVersion(const char* path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    std::vector<char> info(size ? size : 1);
    if (size == 0 || !GetFileVersionInfoA(path, 0, size, info.data())) {
        std::fprintf(stderr, "no version information: %lu\n", GetLastError());
        return 1;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) && fixed) {
        std::printf("FILEVERSION=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    }
    const char* const names[] = {"ProductName", "FileDescription", "FileVersion", "ProductVersion"};
    for (const char* name : names) {
        char query[128];
        std::snprintf(query, sizeof query, "\\StringFileInfo\\040904b0\\%s", name);
        char* value = nullptr;
        UINT length = 0;
        if (VerQueryValueA(info.data(), query, reinterpret_cast<void**>(&value), &length) && value) {
            std::printf("%s=%s\n", name, value);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "message") == 0) return FormatEventMessage(argv[2], argv[3], argv + 4, argc - 4);
    if (argc == 3 && std::strcmp(argv[1], "version") == 0) return PrintVersion(argv[2]);
    std::fprintf(stderr, "usage: morvane_resources message MODULE ID [STRING...] | version FILE\n");
    return 2;
}

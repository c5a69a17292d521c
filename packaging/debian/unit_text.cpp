// Prints the unit that `morvane install --start auto` writes for the program at the
// path given, with the routine that writes it, so that the package ships the same unit.
#include <cstdio>

#include "foundation/service_names.h"
#include "platform/posix/systemd_unit.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PROGRAM_PATH\n", argv[0]);
        return 2;
    }
    char commandLine[kUnitPathSize + 2];
    std::snprintf(commandLine, sizeof commandLine, "\"%s\"", argv[1]);
    CommandWords command;
    static char text[kUnitTextSize];
    int error = command.Read(commandLine);
    if (error == 0) error = FormatUnitText(kServiceDisplayName, command, StartType::kAuto, text, sizeof text);
    if (error != 0) {
        std::fprintf(stderr, "%s: no unit for %s (error %d)\n", argv[0], argv[1], error);
        return 1;
    }
    std::fputs(text, stdout);
    return 0;
}

#include "platform/platform.h"
#include "program/command_line.h"

// The one place that picks the system's platform for the process.
int main(int argc, char** argv) {
    return MorvaneMain(SystemPlatform(), argc, argv);
}

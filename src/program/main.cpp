/*
 * Hands the process's arguments to MorvaneMain and returns its result as exit code.
 */
#include "program/command_line.h"

int main(int argc, char** argv) {
    return MorvaneMain(argc, argv);
}

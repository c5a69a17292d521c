/*
 * Calls the program's entry inside the test process with an argv built from strings, and assembles
 * the expected usage texts from shared pieces.
 */
#include "support/run_main.h"

#include "foundation/console.h"
#include "program/command_line.h"

int RunMain(const Platform& platform, std::vector<std::string> words) {
    SetConsoleMode(false);
    std::vector<char*> argv;
    // argv points into words, which is this call's own copy, so the entry may write to the
    // arguments.
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    return MorvaneMain(platform, static_cast<int>(words.size()), argv.data());
}

const char kCheckUsageLine[] = "morvane -check [file] [--as-host NAME | --all-hosts] [--no-programs] to check a schedule\n";

const std::string kUsageLines = std::string("morvane -install [--start demand|auto|delayed] to install the service\n"
                                            "morvane -remove       to remove the service\n"
                                            "morvane -run <params> to run as a console app, not service\n") +
                                kCheckUsageLine +
                                "morvane -status      to show the service and where each task stands\n";

// Must stay below kUsageLines, since dynamic initialisation within one file runs from top to
// bottom.
const std::string kUsage = kUsageLines +
                           "\nStartServiceCtrlDispatcher being called.\n"
                           "This may take several seconds.  Please wait.\n";

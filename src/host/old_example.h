// The schedule that an earlier package installed and nobody has edited.
#pragma once

struct Platform;

// When the schedule beside the program is byte for byte the one that version 1.0.0
// installed, replaces it with the example beside the program (base path plus
// ".example.ini") and says so. Any other schedule, or none, stays as it is. False,
// with the message printed, when the replacement failed.
bool ReplaceOldExampleSchedule(const Platform& platform);

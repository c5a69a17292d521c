// Generated configuration files for the load and pass measurements.
#pragma once

#include <string>
#include <vector>

// The kinds of file the load cost is measured on, each of `entries` lines.
//   tasks     +task lines (the reader's part of a task file)
//   repeat    plain keys, ten of them, each repeated (the first entry keeps being replaced)
//   distinct  plain keys, all different (each must be looked up among all before it)
//   refs      pairs of a plain key and a value that refers to it by name
//   nested    blocks of nested #if/#elif/#else/#endif around a distinct key
//   defines   #define of a new name, then #if defined() of it
const std::vector<std::string>& ScheduleKinds();
std::string ScheduleText(const std::string& kind, int entries);
// A table file of `tasks` periodic tasks whose first start lies a week away.
std::string NeverDueSchedule(int tasks);
bool WriteTextFile(const std::string& path, const std::string& text);

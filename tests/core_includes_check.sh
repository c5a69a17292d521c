#!/usr/bin/env bash
# The portable core includes only the language's standard headers and its own:
# every system-specific call goes through the platform interface. And each layer
# includes only its own headers and those of the layers below it:
# platform < foundation < config < scheduler < check, host < program
# (check and host stand side by side: neither includes the other). The scheduler
# is four libraries in one folder, each file named in the table below (a file not
# named there is the worker's):
# task table < state file, events < worker (the state file and the events side by side).
# And the core reaches the system only through the platform it was handed: the
# system's own interfaces are picked at the process's entry point alone
# (program/main.cpp).
# One grep and one awk over the whole tree: no process per include line.
set -u
src=${1:-$(dirname "$0")/../src}
src=${src%/}
allowed='^(atomic|cctype|cerrno|climits|cstdarg|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|mutex|new|thread|type_traits|utility|limits)$'

layers=()
for layer in platform foundation config scheduler check host program; do
    [ -d "$src/$layer" ] && layers+=("$src/$layer")
done

grep -rHn -E '^[[:space:]]*#[[:space:]]*(include|if)' "${layers[@]}" | awk -v src="$src/" -v allowed="$allowed" '
BEGIN {
    rank["platform"] = 0; rank["foundation"] = 1; rank["config"] = 2; rank["scheduler"] = 3
    rank["check"] = 4; rank["host"] = 4; rank["program"] = 5
    rank["scheduler/table"] = 3; rank["scheduler/state"] = 3.1; rank["scheduler/events"] = 3.1
    rank["scheduler/worker"] = 3.2
    split("command_path leading_number schedule_clock scheduler_messages scheduler_run stop_request task_entry " \
          "task_counts task_digest task_listing task_outcome task_place task_splay task_table", names, " ")
    for (i in names) part[names[i]] = "table"
    split("file_stamp metrics_format metrics_texts state_format state_keeper state_read_patience state_reader state_record state_texts", names, " ")
    for (i in names) part[names[i]] = "state"
    split("event_rules event_sink worker_events", names, " ")
    for (i in names) part[names[i]] = "events"
    core["foundation"] = 1; core["config"] = 1; core["scheduler"] = 1; core["check"] = 1; core["host"] = 1
    status = 0
}
{
    # grep -Hn: file:line:text, where only the text may hold further colons.
    first = index($0, ":"); file = substr($0, 1, first - 1); rest = substr($0, first + 1)
    second = index(rest, ":"); line = substr(rest, 1, second - 1); text = substr(rest, second + 1)
    layer = substr(file, length(src) + 1); sub(/\/.*/, "", layer)
    own = layer
    if (layer == "scheduler") own = SchedulerPart(substr(file, length(src) + 1))
    if (text ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*</) {
        if (!(layer in core)) next
        header = text; sub(/.*#include[[:space:]]*</, "", header); sub(/>.*/, "", header)
        if (header !~ allowed) { print file ":" line ": the core includes <" header ">"; status = 1 }
    } else if (text ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/) {
        header = text; sub(/.*#include[[:space:]]*"/, "", header); sub(/".*/, "", header)
        if (header !~ /\//) next
        target = header; sub(/\/.*/, "", target)
        if (target == "scheduler") target = SchedulerPart(header)
        if (target == own || !(target in rank)) next
        if (rank[target] >= rank[own]) {
            print file ":" line ": " own " includes \"" header "\" of the layer " target ", which is not below it"
            status = 1
        }
    } else if ((layer in core) && text ~ /^[[:space:]]*#[[:space:]]*if.*(_WIN32|__linux__|__unix__|_MSC_VER)/) {
        print file ":" line ":" text
        chooses = 1; status = 1
    }
}
# The scheduler library of a path in the folder src/scheduler.
function SchedulerPart(path,    name) {
    name = path; sub(/.*\//, "", name); sub(/\.[^.]*$/, "", name)
    return "scheduler/" (name in part ? part[name] : "worker")
}
END {
    if (chooses) print "the core chooses a platform by itself: that belongs in src/platform"
    exit status
}'
status=${PIPESTATUS[1]}

accessors='System(Platform|FileSystem|FileAccess|TextEncoding|ErrorTexts|ProcessStarter|ProcessIdentity|Clock|Waiter|EventLog|ConsoleEvents|ServiceHost|ServiceRegistry)[[:space:]]*[(]'
core_dirs=()
for layer in foundation config scheduler check host program; do
    [ -d "$src/$layer" ] && core_dirs+=("$src/$layer")
done
if grep -rHnE "(^|[^A-Za-z0-9_])$accessors" "${core_dirs[@]}" | grep -v "^$src/program/main.cpp:"; then
    echo "the core picks the system's platform by itself: only the process's entry point does"
    status=1
fi

[ "$status" -eq 0 ] && echo "core includes: standard headers only, each layer only those below it, and no platform picked but at the entry"
exit "$status"

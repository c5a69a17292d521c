#!/usr/bin/env bash
# The service's events from the real program, in a foreground run (events are written
# there too):
# - a directory or a symbolic link at the log's name (Linux: to a file, never
#   followed; Wine, which follows links: to a directory): the run goes on, nothing is
#   written through the link, and (Wine) the Error event names the log;
# - the old log's name held by a directory, so the log cannot rotate: the log stops at
#   twice its limit (8 MiB) while the failing task goes on being tried; (Wine) one
#   Error event says so, the task's failure is one Error event however often it is
#   tried, and the schedule loaded is an Information event;
# - (Windows) each event identifier of the message table inside morvane.exe formats,
#   as Event Viewer does it, into its line and the event's text.
# Wine prints an event's strings on its eventlog channel of the event's level (err,
# warn, trace), without identifier or source.
#   events_e2e.sh PROGRAM [RUNNER RESOURCES]   (the Windows build's wine-run and morvane_resources)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
program=$1
runner=${2:-}
resources=${3:-}
export WINEDEBUG=-all,err+eventlog,warn+eventlog,trace+eventlog

e2e_work_dir events
e2e_program_in "$work"
base=${name%.exe}
readonly limit=$((8 * 1024 * 1024))

# Runs the program in the foreground with the schedule until the console shows count
# execute errors, then stops it with Ctrl+C.
run_until_failures() {
    local count=$1
    rm -f out.txt err.txt
    start_run
    failures() { [ "$(grep -c 'Execute error' out.txt 2>/dev/null)" -ge "$count" ]; }
    wait_until 60 failures || { plain out.txt; plain err.txt; fail "fewer than $count failed starts shown"; }
    kill -INT "$pid"
    wait_until 30 ended "$pid" || fail "the run did not end after Ctrl+C"
    wait "$pid" || true
    pid=
}

# How many lines of the Wine channel hold the text.
channel_lines() {
    grep -F "$1:eventlog:" err.txt | grep -cF -- "$2" || true
}

echo "unit=1" >"$base.ini"
echo "+task=1,0,missing-program.exe" >>"$base.ini"

echo "== a directory at the log's name"
mkdir "$base.log"
run_until_failures 2
[ -d "$base.log" ] || fail "the directory at the log's name is gone"
if [ -n "$runner" ]; then
    [ "$(channel_lines err 'Log file error : [')" -ge 1 ] || { plain err.txt; fail "no Error event names the log"; }
    grep -F 'Log file error : [' err.txt | head -1
fi
rmdir "$base.log"

echo "== a symbolic link at the log's name"
if [ -z "$runner" ]; then
    : >elsewhere.log
    ln -s elsewhere.log "$base.log"
    run_until_failures 2
    [ -L "$base.log" ] || fail "the link at the log's name is gone"
    [ ! -s elsewhere.log ] || fail "the log was written through a symbolic link"
else
    # Wine follows links: one to a directory is what cannot be opened there.
    mkdir elsewhere
    ln -s elsewhere "$base.log"
    run_until_failures 2
    [ "$(channel_lines err 'Log file error : [')" -ge 1 ] || { plain err.txt; fail "no Error event names the log"; }
    [ -z "$(ls elsewhere)" ] || fail "the log was written through a symbolic link"
fi
rm "$base.log"

echo "== a log that cannot rotate"
mkdir "$base.log.1"
echo keep >"$base.log.1/keep"
head -c $((limit - 300)) /dev/zero | tr '\0' 'x' >"$base.log"
run_until_failures 8
size=$(stat -c %s "$base.log")
echo "log size after 8 failed starts: $size bytes (limit $limit)"
[ "$size" -le "$limit" ] || fail "the log grew past twice its limit: $size bytes"
[ "$size" -gt $((limit - 300)) ] || fail "the log took no message before it was full"
[ -f "$base.log.1/keep" ] || fail "the old log's directory was changed"
if [ -n "$runner" ]; then
    [ "$(channel_lines err 'Log file cannot rotate : [')" -eq 1 ] ||
        { plain err.txt; fail "expected one Error event for the log that cannot rotate"; }
    [ "$(channel_lines err 'Execute error : file [')" -eq 1 ] ||
        { plain err.txt; fail "expected one Error event for the task however often it failed"; }
    [ "$(channel_lines trace 'Schedule loaded : file [')" -eq 1 ] ||
        { plain err.txt; fail "expected one Information event for the schedule loaded"; }
    grep -F ':eventlog:' err.txt
fi

if [ -n "$resources" ]; then
    echo "== the message table: each identifier as Event Viewer formats it"
    module="Z:$(pwd | tr / '\\')\\$name"
    while IFS='|' read -r id line; do
        WINEDEBUG=-all $runner "$resources" message "$module" "$id" "the event's text" >message.raw 2>message.err ||
            { cat message.err; fail "event $id has no entry in the message table"; }
        expected=$(printf '%s\r\n%s' "$line" "the event's text" | od -An -c | tr -s ' ')
        [ "$(od -An -c message.raw | tr -s ' ')" = "$expected" ] ||
            { cat message.raw; echo; fail "event $id does not read as its line and its text"; }
        echo "$id: $(plain message.raw | head -1)"
    done <<'TABLE'
100|The schedule was loaded.
101|Loading the schedule wrote a message to the log.
102|Loading the schedule wrote more messages than the event log takes from one load.
103|The schedule loaded with no task, where the previous schedule had tasks. The empty schedule runs.
104|The schedule file keeps changing: the previous schedule runs on.
105|The state file is unreadable or malformed: it is ignored.
106|The state file cannot be written.
110|The service is alive: the schedule in use, and what its tasks did since the last heartbeat.
200|A task could not start. Its later failures go to the log only, until it starts or the schedule is loaded again.
300|The log file cannot be opened or written: its messages are lost.
301|The log file cannot rotate and has stopped growing at twice its limit. Rotation is tried again at each message.
TABLE
fi
echo "PASS"

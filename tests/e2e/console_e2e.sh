#!/usr/bin/env bash
# A foreground run of the real program beside a schedule with unit=1: it lists and
# starts its tasks, and Ctrl+C (SIGINT to the process) ends it normally with status 0;
# in the Linux build Ctrl+\ (SIGQUIT, standing in for Ctrl+Break) does the same, and
# the started commands carry no blocked signals of the run's.
#   console_e2e.sh PROGRAM MARKER [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"
e2e_work_dir console
e2e_program_in "$work" "$marker"

# Runs the program in the foreground until its task has started twice, sends signal,
# and checks the console lines and the exit status.
run_until_signal() {
    local signal=$1
    rm -f ticks.txt signals.txt out.txt err.txt
    # The schedule is named after the executable; the tasks' program is found beside
    # it and writes into the run's current directory.
    {
        echo "unit=1"
        echo "+task=1,0,\"$marker_name ticks.txt tick\""
        [ -n "$runner" ] || echo "+task=B,0,\"$marker_name --signals signals.txt\""
    } >"${name%.exe}.ini"

    start_run
    wait_until 60 has_lines ticks.txt 2 || { plain out.txt; fail "the task did not start twice"; }
    expect_in out.txt "Running Morvane Execute."
    expect_in out.txt "Unit is [1sec.]"
    expect_in out.txt "Exec ["

    stop_run_cleanly "$signal"
    expect_in out.txt "Stopping Morvane Execute."
    if [ -z "$runner" ]; then
        expect_in signals.txt "SigBlk:	0000000000000000"
    fi
    echo "--- console output, stopped by SIG$signal:"
    plain out.txt
}

run_until_signal INT
[ -n "$runner" ] || run_until_signal QUIT

# Writes a schedule whose one task adds a line to ticks.txt every second.
write_ticking_schedule() {
    rm -f ticks.txt signals.txt out.txt err.txt
    {
        echo "unit=1"
        echo "+task=1,0,\"$marker_name ticks.txt tick\""
        [ -n "$runner" ] || echo "+task=B,0,\"$marker_name --signals signals.txt\""
    } >"${name%.exe}.ini"
}

echo "== a run that cannot start: no schedule"
rm -f "${name%.exe}.ini" out.txt
status=0
$runner "./$name" -run >out.txt 2>err.txt </dev/null || status=$?
expect_in out.txt "ini file load error : ["
[ "$status" -eq 1 ] || { plain out.txt; fail "exit status $status without a schedule, expected 1"; }
plain out.txt

if [ -z "$runner" ]; then
    echo "== output into a pipe whose reader has gone"
    write_ticking_schedule
    mkfifo pipe
    "./$name" -run >pipe 2>err.txt </dev/null &
    pid=$!
    head -n 1 <pipe >out.txt
    rm pipe
    expect_in out.txt "Running Morvane Execute."
    closed_at=$(line_count ticks.txt)
    wait_until 30 has_lines ticks.txt $((closed_at + 2)) || fail "no task ran after the pipe's reader closed (the run ended: $(ended "$pid" && echo yes || echo no))"
    # The run's own SIGPIPE stays its own: commands start with every signal at its
    # default (the C library's own, from 32 up, aside).
    ignored=$(awk '$1 == "SigIgn:" { print $2 }' signals.txt)
    [ -n "$ignored" ] && (( (0x$ignored & 0x7fffffff) == 0 )) || { plain signals.txt; fail "a command started with signals ignored"; }
    stop_run_cleanly
    echo "ticks.txt: $closed_at lines when the pipe closed, $(wc -l <ticks.txt) at SIGINT; status 0"

    echo "== no thread can be created for the stop signals"
    write_ticking_schedule
    # A stack limit beyond the address space: every new thread's stack fails to map.
    bash -c 'ulimit -s 1000000000000 && exec "$@"' - "./$name" -run >out.txt 2>err.txt </dev/null &
    pid=$!
    wait_until 60 has_lines ticks.txt 2 || { plain out.txt; fail "the task did not start twice"; }
    expect_in out.txt "Console control handler failed - Resource temporarily unavailable (0xb)"
    stop_run_cleanly
    echo "--- console output, stopped by SIGINT through the stop-only handler:"
    plain out.txt
fi
echo "PASS: console run started, ran its tasks and stopped on the console stop signal with status 0"

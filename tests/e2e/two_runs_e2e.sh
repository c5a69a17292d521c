#!/usr/bin/env bash
# Two foreground runs of the real program in one directory, as beside a service:
# the first writes the state file; the second says once in the log that it does
# not write it, and never does while the first runs: no write error (the message
# of event 106), and the state's writer stays the first. Once the first ends (on
# Linux killed, so that only the system drops its lock), the second writes the
# state at its next pass that starts a task, although a command that the first
# started still runs.
#   two_runs_e2e.sh PROGRAM MARKER [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"
export WINEDEBUG=-all,err+eventlog,warn+eventlog

e2e_work_dir two-runs
e2e_program_in "$work/bin" "$marker"
held="State file kept by another process : file ["

second=
e2e_at_exit() {
    [ -z "$second" ] || kill -KILL "$second" 2>/dev/null
}

writer() {
    plain "$state" 2>/dev/null | awk '$1 == "writer" { print $2 }'
}
starts_shown() {
    grep -c '^Exec \[' <(plain "$1") 2>/dev/null || true
}
# While the first runs, the state's writer must stay the first: checked at every poll
# (wait_until quiets the poll: the failure goes to the script's own output, 3).
exec 3>&2
first_still_writes_and() {
    [ "$(writer)" = "$first_writer" ] || { plain "$state" >&3; fail "the state's writer changed from $first_writer" 2>&3; }
    "$@"
}
at_least() {
    [ "$("$1" "$2")" -ge "$3" ]
}
held_lines() {
    grep -cF "$held" <(plain "$log") 2>/dev/null || true
}
write_errors() {
    cat "$log" first.err second.err 2>/dev/null | grep -cF "State file write error" || true
}

# The I task outlives the first run: it must not hold the first run's lock.
printf 'unit=1\n+task=1,0,"%s ticks.txt tick"\n+task=I,0,"%s --sleep 40 slept.txt slept"\n' "$marker_name" \
    "$marker_name" >"$ini"
echo "== the first run writes the state"
$runner "./$name" -run >first.out 2>first.err </dev/null &
pid=$!
wait_until 30 grep -q '^task P .* [0-9]* [0-9]* ' "$state" || fail "the first run wrote no state"
first_writer=$(writer)
[ -n "$first_writer" ] || fail "no writer in the state"
[ -n "$runner" ] || [ "$first_writer" = "$pid" ] || fail "the state's writer is $first_writer, not the first run $pid"

echo "== a second run in the same directory"
$runner "./$name" -run >second.out 2>second.err </dev/null &
second=$!
wait_until 30 first_still_writes_and at_least held_lines "" 1 || { plain "$log"; fail "the second run did not say why it does not write"; }
# Six passes of the second run that started its task: six writes it did not make.
wait_until 60 first_still_writes_and at_least starts_shown second.out 7 || { plain second.out; fail "the second run started too few tasks"; }
wait_until 30 first_still_writes_and at_least starts_shown first.out 7 || { plain first.out; fail "the first run started too few tasks"; }
[ "$(held_lines)" -eq 1 ] || { plain "$log"; fail "$(held_lines) lines say that the state is kept by another process, expected 1"; }
expect_in "$log" "$held$(if [ -n "$runner" ]; then windows_path "$work/bin/$state"; else echo "$work/bin/$state"; fi)] : this process does not write it while that one runs"
[ "$(write_errors)" -eq 0 ] || { plain "$log"; plain second.err; fail "state file write errors while both ran"; }
[ ! -e "$state.tmp" ] || fail "a temporary state file is left"
echo "PASS: the second run said once why it does not write the state; the first stays its writer"

echo "== the first run ends: the second writes the state"
if [ -z "$runner" ]; then stop_run KILL; else stop_run_cleanly; fi
wait_until 30 grep -q '^writer ' "$state" || fail "no state"
takes_over() {
    local now
    now=$(writer)
    [ -n "$now" ] && [ "$now" != "$first_writer" ]
}
wait_until 20 takes_over || { plain "$state"; fail "the second run did not take the state over"; }
[ -n "$runner" ] || [ "$(writer)" = "$second" ] || fail "the state's writer is $(writer), not the second run $second"
grep -qx "writer [0-9]* console" <(plain "$state") || fail "the writer's mode is not console"
pid=$second
second=
stop_run_cleanly
[ "$(held_lines)" -eq 1 ] || fail "$(held_lines) lines say that the state is kept by another process, expected 1"
[ "$(write_errors)" -eq 0 ] || { plain "$log"; fail "state file write errors"; }
echo "PASS: once the first run ended, the second wrote the state"

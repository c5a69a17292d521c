#!/usr/bin/env bash
# Linux: a FIFO at the configuration path neither holds the real program at its
# start nor later. At start the load is refused and the run ends; swapped in while
# the program runs, its stamps cannot be captured, which says nothing (as for a
# deleted file), the schedule goes on and Ctrl+C still ends the run.
#   fifo_e2e.sh PROGRAM MARKER
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"
e2e_work_dir fifo
e2e_program_in "$work" "$marker"
ini=$work/$ini

mkfifo "$ini"
"./$name" -run >out.txt 2>&1 </dev/null &
pid=$!
wait_until 30 ended "$pid" || fail "the run waited in opening the FIFO at start"
wait "$pid" || true
pid=
expect_in "$name.log" "File open error : $ini"
expect_in "$name.log" "ini file load error : [$ini]"

rm "$ini" "$name.log"
echo "unit=1" >"$ini"
echo "+task=1,0,\"$(basename "$marker") ticks.txt tick\"" >>"$ini"
"./$name" -run >out.txt 2>&1 </dev/null &
pid=$!
wait_until 60 has_lines ticks.txt 2 || { plain out.txt; fail "the task did not start twice"; }
mkfifo swap.ini
mv swap.ini "$ini"
before=$(wc -l <ticks.txt)
wait_until 60 has_lines ticks.txt $((before + 3)) || fail "the schedule stopped once the FIFO was swapped in"
[ ! -e "$name.log" ] || fail "the swapped-in FIFO was logged: $(plain "$name.log")"
stop_run
echo "--- log: none"

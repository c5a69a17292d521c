#!/usr/bin/env bash
# (Linux) The real program's reloads while two processes keep opening its schedule
# for writing and closing it again, and the file is appended to every 1.2 s. The run
# tells a writer by taking a read lease for a moment, and an open for writing during
# that moment breaks the lease, which the system reports with SIGIO: the run must
# outlive many such reloads and then stop cleanly. A lease takes the file's owner
# (or CAP_LEASE): the test makes the file, so the run, as the same user, owns it.
#   sigio_e2e.sh PROGRAM MARKER
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"
listings_wanted=25
seconds_allowed=150

e2e_work_dir sigio
e2e_program_in "$work" "$marker"

openers=()
e2e_at_exit() {
    [ ${#openers[@]} -eq 0 ] || kill "${openers[@]}" 2>/dev/null
}

listings() {
    plain out.txt | grep -cx 'Task list' || true
}

alive() {
    ! ended "$pid"
}

printf 'unit=1\n+task=1,0,"%s ticks.txt tick"\n' "$marker_name" >"$ini"
start_run
wait_until 30 has_lines ticks.txt 1 || { plain out.txt; fail "the first load's task did not start"; }

# Each opener opens the file for writing (appending nothing) and closes it, over and over.
for k in 1 2; do
    (while :; do : >>"$ini"; done) &
    openers+=($!)
done

began=$SECONDS
appends=0
while alive && [ "$(listings)" -lt $listings_wanted ] && [ $((SECONDS - began)) -lt $seconds_allowed ]; do
    sleep 1.2
    appends=$((appends + 1))
    echo "// append $appends" >>"$ini"
done
kill "${openers[@]}"
openers=()
seen=$(listings)
echo "$appends appends; $seen listings"
if ! alive; then
    status=0
    wait "$pid" || status=$?
    pid=
    plain out.txt | tail -5
    fail "the run died with status $status after $seen listings"
fi
[ "$seen" -ge $listings_wanted ] || fail "$seen listings in $seconds_allowed s, expected $listings_wanted"
stop_run_cleanly

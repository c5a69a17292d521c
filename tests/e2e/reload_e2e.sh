#!/usr/bin/env bash
# Reloads of the real program in a foreground run with unit=1.
# 1. A writer rewrites the schedule in place 3000 times or more, every 2 ms (truncate,
#    then each line in two parts, the file incomplete about half the time), and on
#    until the run has made 4 passes meanwhile, each of which meets the changing file:
#    no load is partial. Every listing shows all 8 tasks, every started command is one
#    of the 8 whole commands, and each load's 4 run-once-per-load tasks leave their 4
#    whole lines.
# 2. (Linux) An edit saved while the file cannot be read is loaded once it can be:
#    the run's capture of the stamps opens the file, so the unreadable file has no
#    stamps and no reload is tried (and fails) meanwhile, for 3 passes. Root reads any
#    file, so the run drops to user nobody for it.
#   reload_e2e.sh PROGRAM MARKER [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"
rewrites_at_least=3000
passes_while_writing=4
# Each rewrite's share of time, in microseconds; the file is incomplete for half of it.
rewrite_period=2000

e2e_work_dir reload
chmod 755 "$work"
e2e_program_in "$work/bin" "$marker"

# Each command ends in END: a command cut anywhere lacks it.
lines=("unit=1")
for k in 1 2 3 4; do
    lines+=("+task=I,0,\"$marker_name loads.txt load $k END\"")
    lines+=("+task=1,0,\"$marker_name ticks.txt tick $k END\"")
done

write_whole() {
    printf '%s\n' "${lines[@]}" >"$ini"
}

# A pipe that never has data: a timed read of it is a pause without starting a process.
exec {nap}<> <(:)

# Pauses until the time given (microseconds since the epoch), unless it is past.
pause_until() {
    local now=${EPOCHREALTIME/./}
    [ "$1" -le "$now" ] || read -r -t "$(printf '0.%06d' $(($1 - now)))" -u "$nap" || true
}

# Rewrites the file in place (same file, truncated) once every rewrite_period, each
# line in two parts, and half-way through the lines waits for half of the period: the
# file is incomplete about half the time. Goes on until it has rewritten the file
# rewrites_at_least times and the run has made passes_while_writing passes (each pass
# starts the 4 periodic tasks). Prints the count of rewrites.
rewrite_while_passing() {
    local start=${EPOCHREALTIME/./} count=0 i line half
    local ticks_wanted=$(($(line_count ticks.txt) + passes_while_writing * 4))
    until [ "$count" -ge "$rewrites_at_least" ] && [ $((count % 50)) -eq 0 ] &&
        [ "$(line_count ticks.txt)" -ge "$ticks_wanted" ]; do
        : >"$ini"
        for i in "${!lines[@]}"; do
            line=${lines[i]}
            half=$((${#line} / 2))
            printf '%s' "${line:0:half}" >>"$ini"
            printf '%s\n' "${line:half}" >>"$ini"
            [ "$i" -ne 4 ] || pause_until $((start + count * rewrite_period + rewrite_period / 2))
        done
        count=$((count + 1))
        pause_until $((start + count * rewrite_period))
    done
    echo "$count"
}

listings_more_than() {
    [ "$(listing_sizes | wc -l)" -gt "$1" ]
}

# Every load's 4 run-once tasks have left their lines.
all_load_lines() {
    [ "$(wc -l <loads.txt)" -eq $(($(listing_sizes | wc -l) * 4)) ]
}

echo "== a writer rewrites the file in place, $rewrites_at_least times or more, until the run has made $passes_while_writing passes"
write_whole
start_run
wait_until 60 has_lines loads.txt 4 || { plain out.txt; fail "the first load's tasks did not start"; }
rewrites=$(rewrite_while_passing)
write_whole
loads_before=$(listing_sizes | wc -l)
# The settled file is loaded again within a few passes.
wait_until 30 listings_more_than "$loads_before" || fail "the settled file was not loaded"
wait_until 10 all_load_lines || true
stop_run

listings=$(listing_sizes | wc -l)
echo "$rewrites rewrites; $listings listings; $(wc -l <loads.txt) load lines; $(grep -c '^Exec \[' <(plain out.txt)) starts"
bad=$(listing_sizes | grep -vx 8 || true)
[ -z "$bad" ] || fail "listings of other than 8 tasks: $(echo $bad)"
bad=$(plain out.txt | grep '^Exec \[' | grep -vE " (loads|ticks)\.txt (load|tick) [1-4] END\]$" || true)
[ -z "$bad" ] || fail "cut-off commands started: $bad"
bad=$(cat loads.txt ticks.txt | tr -d "\r" | grep -vxE "(load|tick) [1-4] END" || true)
[ -z "$bad" ] || fail "cut-off commands left: $bad"
[ "$(wc -l <loads.txt)" -eq $((listings * 4)) ] || fail "$(wc -l <loads.txt) load lines for $listings listings"
for f in *; do
    case $f in "$name" | "$marker_name" | "$ini" | loads.txt | ticks.txt | out.txt | err.txt | *.log | *.state | *.state.lock | *.prom) ;;
    *) fail "a cut-off command wrote $f" ;;
    esac
done

if [ -z "$runner" ]; then
    echo "== an edit saved while the file cannot be read is loaded once it can be"
    as_user=()
    if [ "$(id -u)" -eq 0 ]; then
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        chown 65534:65534 .
    fi
    rm -f edit.txt passes.txt ./*.log
    # Each pass notes itself in passes.txt.
    edit_schedule() {
        printf 'unit=1\n+task=I,0,"%s edit.txt loaded %s"\n+task=1,0,"%s passes.txt pass"\n' \
            "$marker_name" "$1" "$marker_name" >"$ini"
    }
    edit_schedule 1
    "${as_user[@]}" "./$name" -run >out.txt 2>err.txt </dev/null &
    pid=$!
    wait_until 30 has_lines edit.txt 1 || { plain out.txt; fail "the first load's task did not start"; }
    chmod 000 "$ini"
    edit_schedule 2
    passes=$(line_count passes.txt)
    wait_until 30 has_lines passes.txt $((passes + 3)) || fail "the run made no 3 passes while the file was unreadable"
    chmod 644 "$ini"
    wait_until 15 grep -qx "loaded 2" edit.txt || { plain out.txt; fail "the edit was not loaded once readable"; }
    stop_run
    echo "edit.txt: $(echo $(cat edit.txt))"
    # Unreadable, the file has no stamps: no reload was tried meanwhile, so none failed.
    ! grep -q "File open error" ./*.log 2>/dev/null || fail "a reload of the unreadable file was tried"
fi
[ -n "$runner" ] || unreadable="; an edit made while unreadable is loaded once readable"
echo "PASS: no partial load under a writer${unreadable:-}"

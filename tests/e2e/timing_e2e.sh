#!/usr/bin/env bash
# When the real program starts its tasks, in a foreground run:
# 1. the file replaced by an identical copy every 2 s (written beside, renamed over):
#    a task of 6 units still runs every 6 units, and every copy is a load;
# 2. started while its file is half written, the rest following 0.4 s later: the
#    first load has all 8 tasks;
# 3. at unit=3600 a save is loaded within about 2 s;
# 4. a writer that holds the file open and pauses 3 s inside it: nothing partial is
#    loaded (under Wine the writer is a Windows program: share modes bind only those);
# 5. the file rewritten every 0.4 s: a task of 1 unit runs on every unit, one
#    message says that the file keeps changing, and no rewritten file is loaded;
# 6. (Linux) the wall clock stepped back and forward an hour under libfaketime
#    (DONT_FAKE_MONOTONIC=1): the task of 2 units neither stalls nor fires at every wake;
# 7. (Linux) a standard output whose reader has gone, and a file-size limit that the
#    log reaches: the run goes on.
#   timing_e2e.sh PROGRAM MARKER SLOW_WRITER REWRITER [RUNNER]    (RUNNER: the Windows build's wine-run)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
program=$1
marker=$2
writer=$3
rewriter=$4
runner=${5:-}

e2e_work_dir timing
e2e_program_in "$work" "$marker" "$writer" "$rewriter"
m=$marker_name
w=$(basename "$writer")
r=$(basename "$rewriter")

task() {  # task TIMING FILE WORDS: a task line whose marker appends WORDS to FILE
    printf '+task=%s,"%s %s %s"\n' "$1" "$m" "$2" "$3"
}

# A run of its own: the files of the run before are removed first.
start_fresh_run() {
    rm -f ./*.txt "$log"
    start_run
}

# Replaces the file as configuration tools do: written beside it, renamed over it.
replace_ini() {
    printf '%s' "$1" >"$ini.new"
    mv -f "$ini.new" "$ini"
}

echo "== identical copies every 2 s: a task of 6 units runs every 6 units"
schedule="unit=1
$(task 6,6 ticks.txt tick)
$(task I,0 loads.txt load)
"
replace_ini "$schedule"
start_fresh_run
wait_until 30 has_lines loads.txt 1 || { plain out.txt; fail "the first load's task did not start"; }
began=$SECONDS
copies=0
while [ "$(line_count ticks.txt)" -lt 3 ]; do
    [ $((SECONDS - began)) -lt 40 ] || fail "$(line_count ticks.txt) starts of the 6-unit task in 40 s of copies"
    sleep 2
    replace_ini "$schedule"
    copies=$((copies + 1))
done
elapsed=$((SECONDS - began))
wait_until 10 has_lines loads.txt 2 || fail "a copy was not loaded"
stop_run
echo "3 starts in ${elapsed} s under $copies copies; $(line_count loads.txt) loads"
[ "$elapsed" -le 22 ] || fail "3 starts of the 6-unit task took ${elapsed} s"

echo "== started while half written, the rest 0.4 s later"
rm -f "$ini"
{ echo "unit=1"; for k in 1 2 3 4; do task I,0 loads.txt "load $k"; done; } >"$ini"
start_fresh_run
sleep 0.4
for k in 5 6 7 8; do task I,0 loads.txt "load $k"; done >>"$ini"
wait_until 30 has_lines loads.txt 8 || { plain out.txt; fail "the whole file's tasks did not start"; }
sleep 1
stop_run
[ "$(listing_sizes | head -1)" = 8 ] || { plain out.txt; fail "the first listing had $(listing_sizes | head -1) tasks"; }
[ "$(line_count loads.txt)" -eq 8 ] || fail "$(line_count loads.txt) starts for 8 run-once tasks"

echo "== a save at unit=3600 is seen within about 2 s"
replace_ini "unit=3600
$(task I,0 seen.txt 1)
"
start_fresh_run
wait_until 30 has_line seen.txt 1 || { plain out.txt; fail "the first load's task did not start"; }
sleep 1
saved=${EPOCHREALTIME/./}
replace_ini "unit=3600
$(task I,0 seen.txt 2)
"
wait_until 30 has_line seen.txt 2 || fail "the save was not loaded"
seen_ms=$(((${EPOCHREALTIME/./} - saved) / 1000))
stop_run
echo "save seen after ${seen_ms} ms"
[ "$seen_ms" -le 3500 ] || fail "the save was seen after ${seen_ms} ms"

echo "== a writer pauses 3 s inside the file"
replace_ini "unit=1
$(task I,0 loads.txt first)
"
start_fresh_run
wait_until 30 has_lines loads.txt 1 || fail "the first load's task did not start"
first="unit=1\\n$(task I,0 loads.txt 'half 1' | tr -d '\n')\\n$(task I,0 loads.txt 'half 2' | tr -d '\n')\\n"
second="$(task I,0 loads.txt 'half 3' | tr -d '\n')\\n$(task I,0 loads.txt 'half 4' | tr -d '\n')\\n"
$runner "./$w" "$ini" 3000 "$first" "$second"
wait_until 30 has_lines loads.txt 5 || { plain out.txt; fail "the whole file was not loaded"; }
sleep 1.5
stop_run
bad=$(listing_sizes | grep -vxE '1|4' || true)
[ -z "$bad" ] || { plain out.txt; fail "a partial file was loaded: listings of $(echo $bad) tasks"; }
[ "$(line_count loads.txt)" -eq 5 ] || { plain loads.txt; fail "$(line_count loads.txt) starts, not 5"; }

echo "== the file rewritten every 0.4 s until the program says that it keeps changing"
replace_ini "unit=1
$(task 1,0 ticks.txt tick)
"
start_fresh_run
wait_until 30 has_lines ticks.txt 1 || fail "the task did not start"
began_ticks=$(line_count ticks.txt)
began=${EPOCHREALTIME/./}
rm -f rewriter.stop
# The rewriter keeps its period on a steady clock, so its gaps stay under the
# settle time however busy the machine is; it says its longest gap at the end.
$runner "./$r" "$ini" 400 rewriter.stop "unit=1\\n$(task 1,0 ticks.txt tick | tr -d '\n')\\n" >rewriter.txt &
rewriting=$!
wait_until 120 grep -q "keeps changing" out.txt || true
seconds=$(((${EPOCHREALTIME/./} - began) / 1000000))
ticks=$(($(line_count ticks.txt) - began_ticks))
listings=$(listing_sizes | wc -l)
: >rewriter.stop
wait "$rewriting" || fail "the rewriter failed"
stop_run
said=$(grep -c "ini file keeps changing" <(plain out.txt) || true)
echo "$ticks starts in $seconds s; the message $said times; rewriter: $(plain rewriter.txt)"
gap=$(plain rewriter.txt | sed -n 's/.*longest gap \([0-9]*\) ms.*/\1/p')
[ -n "$gap" ] && [ "$gap" -lt 1000 ] || fail "the rewriter itself paused past the settle time: $(plain rewriter.txt)"
[ "$ticks" -ge $((seconds - 3)) ] || fail "$ticks starts of the 1-unit task in $seconds s"
[ "$said" -eq 1 ] || { plain out.txt | tail -20; fail "the message came $said times"; }
[ "$listings" -eq 1 ] || { plain out.txt | tail -20; fail "a rewritten file was loaded while it kept changing"; }
expect_in "$log" "ini file keeps changing : ["

if [ -z "$runner" ]; then
    echo "== the wall clock steps back and forward an hour (libfaketime)"
    fake=$(find /usr/lib -name libfaketime.so.1 2>/dev/null | head -1)
    [ -n "$fake" ] || fail "libfaketime is not installed (Debian package faketime)"
    replace_ini "unit=1
$(task 2,0 ticks.txt tick)
"
    echo "+0" >faketime.rc
    rm -f ./*.txt
    # A sanitizer build wants its runtime first among the libraries: the preload is not.
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 \
        LD_PRELOAD=$fake FAKETIME_TIMESTAMP_FILE=$work/faketime.rc FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1 \
        "./$name" -run >out.txt 2>err.txt </dev/null &
    pid=$!
    wait_until 30 has_lines ticks.txt 2 || { cat err.txt; fail "the task did not start"; }
    echo "-1h" >faketime.rc
    before=$(line_count ticks.txt)
    sleep 8
    back=$(($(line_count ticks.txt) - before))
    echo "+1h" >faketime.rc
    before=$(line_count ticks.txt)
    sleep 8
    forward=$(($(line_count ticks.txt) - before))
    stop_run
    echo "starts in 8 s after the step back: $back; after the step forward: $forward"
    [ "$back" -ge 3 ] || fail "the task stalled after the clock went back ($back starts in 8 s)"
    [ "$forward" -le 5 ] || fail "the task fired at every wake after the clock went forward ($forward starts in 8 s)"

    echo "== a standard output whose reader has gone"
    replace_ini "unit=1
$(task 1,0 ticks.txt tick)
"
    rm -f ./*.txt
    { sh -c 'echo $$ >pid.txt; sleep 1; exec "$0" -run' "./$name" 2>err.txt </dev/null | true; } &
    wait_until 10 test -s pid.txt || fail "no process id"
    pid=$(cat pid.txt)
    wait_until 30 has_lines ticks.txt 3 || fail "the run died with its reader gone"
    stop_run

    echo "== a file-size limit the log reaches"
    long=$(printf 'x%.0s' $(seq 150))
    replace_ini "unit=1
$(task 1,0 ticks.txt tick)
+task=1,0,missing-$long
+task=1,0,missing-$long
"
    rm -f ./*.txt "$log"
    (ulimit -f 2; exec "./$name" -run) >out.txt 2>err.txt </dev/null &
    pid=$!
    log_at_limit() { [ "$(stat -c %s "$log" 2>/dev/null || echo 0)" -ge 2048 ]; }
    wait_until 60 log_at_limit || fail "the log did not reach the limit"
    before=$(line_count ticks.txt)
    sleep 3
    [ "$(line_count ticks.txt)" -gt "$before" ] || fail "scheduling ended at the file-size limit"
    kill -INT "$pid"
    wait_until 30 ended "$pid" || fail "the run did not end after SIGINT"
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "the run ended with status $status"
fi
echo "PASS: timing"

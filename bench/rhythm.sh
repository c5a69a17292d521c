#!/usr/bin/env bash
# Rhythm under load, Linux build: the morvane program in console mode at unit 1
# with TASKS tasks (default 1000) of INTERVAL units (default 10: 100 starts a
# second), task i first due i % INTERVAL units after the load, each starting the
# stamp program, which appends its own start time to the task's file. Then, in the
# same run, bench/morvane_paced makes the same starts at their due seconds with
# raw posix_spawn. For each: the starts due in the window, the starts made, the
# lateness of each start (the k-th start of a task against its k-th due time,
# counted from the launch, so the program's own start-up is included), the longest
# gap between two starts of a task, and the CPU of the launcher itself.
#   bench/rhythm.sh BUILD_DIR [SECONDS] [TASKS] [INTERVAL]     (default 300 s)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

build=$(cd "${1:?usage: bench/rhythm.sh BUILD_DIR [SECONDS] [TASKS] [INTERVAL]}" && pwd)
seconds=${2:-300}
tasks=${3:-1000}
interval=${4:-10}
stamp=$build/bench/morvane_stamp
bench_make_work_dir rhythm

# analyse LABEL DIR BEGIN_NS CPU_NS: the figures of the stamps in DIR.
analyse() {
    local label=$1 dir=$2 begin=$3 cpu=$4
    for ((i = 0; i < tasks; i++)); do
        f=$(printf '%s/%04d' "$dir" "$i")
        [ -f "$f" ] && sort -n "$f" | awk -v i="$i" '{print i, NR - 1, $1}'
    done | awk -v begin="$begin" -v interval="$interval" -v seconds="$seconds" -v tasks="$tasks" -v label="$label" \
        -v cpu="$cpu" -v out="$work/$label.lateness" '
        BEGIN {
            for (i = 0; i < tasks; i++) { d = i % interval; if (d < seconds) due += int((seconds - 1 - d) / interval) + 1 }
        }
        {
            d = $1 % interval
            dueAt = d + $2 * interval
            if (dueAt >= seconds) next
            made++
            late = ($3 - begin) / 1e6 - dueAt * 1000
            print late > out
            if ($2 > 0 && ($3 - last[$1]) / 1e9 > gap) gap = ($3 - last[$1]) / 1e9
            last[$1] = $3
        }
        END {
            close(out)
            printf "%s: due %d, made %d (%.2f%%), longest gap between two starts of a task %.3f s, CPU %.2f s (%.1f us a start)\n",
                label, due, made, due ? 100 * made / due : 0, gap, cpu / 1e9, made ? cpu / 1e3 / made : 0
        }'
    sort -g "$work/$label.lateness" | awk '
        function at(q,  k) { k = int(n * q) + 1; return k > n ? v[n] : v[k] }
        {v[++n] = $1}
        END { if (!n) { print "   no starts"; exit }
              printf "   lateness ms: least %.1f, median %.1f, 90th %.1f, 99th %.1f, 99.9th %.1f, most %.1f\n",
                  v[1], at(0.5), at(0.9), at(0.99), at(0.999), v[n] }'
}

echo "== rhythm: $tasks tasks of $interval s at unit 1 for $seconds s ($(date -u +%FT%TZ), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg))"

# The program, its schedule beside it.
program=$work/program
mkdir -p "$program/out"
cp "$build/morvane" "$program/morvane"
{
    echo "unit=1"
    for ((i = 0; i < tasks; i++)); do
        printf '+task="%d,%d,%s -a %s/out/%04d"\n' "$interval" $((i % interval)) "$stamp" "$program" "$i"
    done
} >"$program/morvane.ini"
sleep 2  # a schedule that settled before the start is loaded at once
begin=$(bench_now_ns)
"$program/morvane" -run >"$program/console.txt" 2>&1 &
pid=$!
bench_own_pid "$pid"
# Stopped half a second after the last due second of the window.
sleep "$(awk -v b="$begin" -v s="$seconds" -v now="$(bench_now_ns)" 'BEGIN { w = (b + (s - 0.5) * 1e9 - now) / 1e9; print (w > 0 ? w : 0) }')"
alive=yes
kill -0 "$pid" 2>/dev/null || alive=no
read -r cpu _ <<<"$(bench_schedstat_all "$pid")"
bench_stop "$pid" INT
sleep 2  # the last children write their line
shown=$(grep -c '^Exec \[' "$program/console.txt" || true)
analyse morvane "$program/out" "$begin" "$cpu"
echo "   starts shown by the program: $shown; log: $( [ -f "$program/morvane.log" ] && grep -c . "$program/morvane.log" || echo 0) lines;" \
    "dropped, as the state file counts them: $(awk '$1 == "dropped" {n += $2} END {print n + 0}' "$program/morvane.state" 2>/dev/null || echo -)"
[ $alive = yes ] || echo "   THE PROGRAM ENDED BEFORE THE END OF THE WINDOW (its CPU unknown): console's last lines: $(tail -2 "$program/console.txt" | tr '\n' ' ')"

raw=$work/raw
mkdir -p "$raw"
read -r _ rbegin _ rcpu _ <<<"$("$build/bench/morvane_paced" "$stamp" "$raw" "$tasks" "$interval" "$seconds")"
analyse raw-posix-spawn "$raw" "$rbegin" "$rcpu"
echo "== load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"

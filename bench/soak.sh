#!/usr/bin/env bash
# Soak, Linux build: the morvane program in console mode at unit 1 with TASKS
# tasks (default 200) that each start the stamp program every second, which
# appends a line to the task's own file and exits. Every INTERVAL seconds
# (default 5) the open descriptors, RSS and threads are sampled, and every
# second the zombie stamp processes; at the end every start must be shown
# ("Exec [") or logged, and every start shown must have run.
# The Windows build (a build directory with morvane.exe) runs under Wine in the
# build's own prefix; the Windows handle count of morvane.exe is sampled too.
#   bench/soak.sh BUILD_DIR [SECONDS] [TASKS] [INTERVAL]     (default 600 s)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

build=$(cd "${1:?usage: bench/soak.sh BUILD_DIR [SECONDS] [TASKS] [INTERVAL]}" && pwd)
seconds=${2:-600}
tasks=${3:-200}
interval=${4:-5}
bench_make_work_dir soak
samples=${SOAK_SAMPLES:-$work/samples.tsv}
mkdir -p "$work/out"
if bench_is_windows_build "$build"; then
    windows=yes
    bench_wine_start "$build" "$work/wine.log"
    stamp=$(bench_winpath "$build/bench/morvane_stamp.exe")
    out=$(bench_winpath "$work/out")\\
    program=morvane.exe
    handles() { wine "$build/bench/morvane_handles.exe" morvane.exe 2>/dev/null | awk '{print $2}'; }
else
    windows=no
    stamp=$build/bench/morvane_stamp
    out=$work/out/
    program=morvane
    handles() { echo -; }
fi
cp "$build/$program" "$work/$program"
{
    echo "unit=1"
    for ((i = 0; i < tasks; i++)); do printf '+task="1,0,%s -a %s%03d"\n' "$stamp" "$out" "$i"; done
} >"$work/morvane.ini"

if [ $windows = yes ]; then
    wine "$work/$program" -run >"$work/console.txt" 2>&1 &
else
    "$work/$program" -run >"$work/console.txt" 2>&1 &
fi
pid=$!
bench_own_pid "$pid"
echo "== soak: $tasks tasks at unit 1 for $seconds s, pid $pid, samples every $interval s"

# Zombies among the program's own children. Under Wine a started program is not
# the program's child on the Linux side; its zombies belong to whoever adopted it
# and are counted apart (orphans), as they are not the program's to reap.
zombies_now() {
    { ps -eo pid=,ppid=,stat= 2>/dev/null || true; } | awk -v p="$pid" '$3 ~ /^Z/ && $2 == p {print $1}' | sort
}
orphan_zombies_now() {
    { ps -eo ppid=,stat=,comm= 2>/dev/null || true; } |
        awk -v p="$pid" '$2 ~ /^Z/ && $1 != p && $3 ~ /^morvane_stamp/' | grep -c . || true
}

printf 'seconds\tfds\trss_kib\tthreads\tzombies\tchildren\thandles\n' >"$samples"
start=$(date +%s)
max_zombies=0
max_orphans=0
lingering=0
previous=""
next_sample=$start
while [ $(( $(date +%s) - start )) -lt "$seconds" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "morvane ended early"; break; }
    current=$(zombies_now)
    count=$(printf '%s' "$current" | grep -c . || true)
    [ "$count" -gt "$max_zombies" ] && max_zombies=$count
    # A zombie seen twice a second apart was not reaped: that is the fault looked for.
    if [ -n "$current" ] && [ -n "$previous" ]; then
        lingering=$(( lingering + $(comm -12 <(echo "$previous") <(echo "$current") | grep -c . || true) ))
    fi
    previous=$current
    orphans=$(orphan_zombies_now)
    [ "$orphans" -gt "$max_orphans" ] && max_orphans=$orphans
    now=$(date +%s)
    if [ "$now" -ge "$next_sample" ]; then
        fds=$(ls "/proc/$pid/fd" | wc -l)
        read -r rss _ threads <<<"$(bench_memory "$pid")"
        children=$({ ps --ppid "$pid" -o pid= 2>/dev/null || true; } | grep -c . || true)
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' $(( now - start )) "$fds" "$rss" "$threads" "$count" "$children" \
            "$(handles)" >>"$samples"
        next_sample=$(( next_sample + interval ))
    fi
    sleep 1
done
bench_stop "$pid" INT
sleep 2  # the last children finish their line

shown=$(grep -c '^Exec \[' "$work/console.txt" || true)
failed=$(grep -c '^Execute error' "$work/console.txt" || true)
logged=$( [ -f "$work/morvane.log" ] && grep -c . "$work/morvane.log" || echo 0)
logged_errors=$( [ -f "$work/morvane.log" ] && grep -c '^Execute error' "$work/morvane.log" || echo 0)
ran=$(cat "$work"/out/* 2>/dev/null | wc -l)
lazy=$(for f in "$work"/out/*; do wc -l <"$f"; done | sort -n | head -1)
busy=$(for f in "$work"/out/*; do wc -l <"$f"; done | sort -n | tail -1)

summary() {
    awk -F'\t' -v warm=10 'NR > 1 {
            n++; if ($1 >= warm) { w++; if (!wf || $2 < fmin) fmin = $2; if (!wf || $2 > fmax) fmax = $2;
            if (!wf || $3 < rmin) rmin = $3; if (!wf || $3 > rmax) rmax = $3;
            if (!wf || $4 < tmin) tmin = $4; if (!wf || $4 > tmax) tmax = $4; wf = 1 }
            if ($5 > z) z = $5
            if ($1 >= warm && $7 != "-" && $7 != "") { if (!hf || $7 < hmin) hmin = $7; if (!hf || $7 > hmax) hmax = $7; hf = 1 } }
        END { printf "samples %d (%d after the first %d s)\n", n, w, warm;
              if (hf) printf "Windows handles of morvane.exe %d..%d\n", hmin, hmax;
              printf "open descriptors %d..%d   RSS %d..%d KiB   threads %d..%d   zombies at a sample: max %d\n",
                     fmin, fmax, rmin, rmax, tmin, tmax, z }' "$samples"
}
echo "== soak summary ($seconds s, $tasks tasks, unit 1, $([ $windows = yes ] && echo "Windows build under Wine" || echo "Linux build"))"
summary
echo "zombies checked every second: at most $max_zombies at once, $lingering seen in two checks in a row"
echo "zombie stamp processes adopted by another parent (not the program's to reap): at most $max_orphans at once"
echo "starts shown (Exec [...]): $shown   execute errors shown: $failed, logged: $logged_errors   log lines: $logged"
echo "starts that ran (stamp lines): $ran   per task: $lazy..$busy"
if [ -s "$work/morvane.log" ]; then
    echo "the log's lines, each once, with their count:"
    sort "$work/morvane.log" | uniq -c | sort -rn | head -5 | sed 's/^/   /'
fi
# Flat: the lowest value of the last quarter of the samples (after warm-up) is no
# higher than the lowest of the first quarter. A leak raises the floor; a descriptor
# held for a moment while a process is created (under Wine) does not.
growth() {
    awk -F'\t' -v col="$1" 'NR > 1 && $1 >= 10 && $col != "-" && $col != "" {v[++n] = $col}
        END { if (n < 4) { print 0; exit } q = int(n / 4); a = v[1]; b = v[n]
              for (i = 1; i <= q; i++) if (v[i] < a) a = v[i]
              for (i = n - q + 1; i <= n; i++) if (v[i] < b) b = v[i]
              print b - a }' "$samples"
}
fd_growth=$(growth 2)
rss_growth=$(growth 3)
thread_growth=$(growth 4)
handle_growth=$(growth 7)
echo "growth from the first to the last quarter: descriptors $fd_growth, RSS $rss_growth KiB, threads $thread_growth$([ $windows = yes ] && echo ", Windows handles $handle_growth (Wine reports 0 handles for every process)")"
verdict=met
[ "$fd_growth" -le 0 ] && [ "$thread_growth" -le 0 ] && [ "$rss_growth" -le 64 ] && [ "$handle_growth" -le 0 ] &&
    [ "$lingering" -eq 0 ] || verdict="NOT MET"
# Every start is shown and has run; every failed start is shown and logged.
[ "$ran" -eq "$shown" ] && [ "$failed" -eq "$logged_errors" ] || verdict="NOT MET"
echo "verdict: $verdict"
if [ "${SOAK_KEEP:-}" = 1 ]; then
    echo "work directory kept: $work"
    _bench_paths=()
fi
[ "$verdict" = met ]

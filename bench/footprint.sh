#!/usr/bin/env bash
# Footprint, Linux build: each morvane binary given, busybox crond and Debian's
# cron, all holding TASKS never-due tasks (default 1000) and running side by side:
# binary size, RSS and PSS a few seconds after start (/proc: status, smaps_rollup),
# threads, and CPU per wake-up over a window that spans two minute boundaries
# (/proc/PID/task/*/schedstat: CPU time over timeslices), as wake-ups and CPU per hour.
# morvane runs in console mode at UNIT (default 60), none of its tasks due: it wakes
# only for its fallback minute. wake-up-floor is a program that only sleeps a second
# at a time: what a wake-up costs on this machine; wake-up-floor-minute the same
# program sleeping a minute at a time, as long as morvane sleeps. Then each
# morvane's start lateness: at unit 1, a task of 1 unit whose command notes the time
# it began, against its due times counted from the program's launch (the launch's own
# cost included).
#   bench/footprint.sh LABEL=BINARY [LABEL=BINARY ...]    (env: TASKS, WINDOW seconds,
#                        UNIT, SLEEPER: the floor program, default beside the first binary)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/../scripts/packages.sh"
ensure_packages cron

[ $# -gt 0 ] || { echo "usage: bench/footprint.sh LABEL=BINARY [LABEL=BINARY ...]" >&2; exit 2; }
tasks=${TASKS:-1000}
window=${WINDOW:-305}
unit=${UNIT:-60}
bench_make_work_dir footprint
labels=()
declare -A pids sizes

for pair in "$@"; do
    label=${pair%%=*}
    binary=${pair#*=}
    dir=$work/$label
    mkdir -p "$dir"
    cp "$binary" "$dir/morvane"
    {
        echo "unit=$unit"
        for ((i = 0; i < tasks; i++)); do echo "+task=$((604800 / unit)),$((604800 / unit)),/bin/true"; done
    } >"$dir/morvane.ini"
    "$dir/morvane" -run >/dev/null 2>"$dir/stderr.txt" &
    pids[$label]=$!
    bench_own_pid "${pids[$label]}"
    sizes[$label]="$(stat -c %s "$binary") $(size "$binary" | awk 'NR == 2 {print $1}')"
    labels+=("$label")
done

# The floor: a program that only sleeps a second at a time, for the cost of a bare
# wake-up; and the same program sleeping a minute at a time, as morvane does with
# nothing due: a wake-up after a long sleep finds the caches cold.
sleeper=${SLEEPER:-$(dirname "${1#*=}")/bench/morvane_sleeper}
if [ -x "$sleeper" ]; then
    for floor in wake-up-floor:1 wake-up-floor-minute:60; do
        "$sleeper" "${floor#*:}" &
        pids[${floor%%:*}]=$!
        bench_own_pid "${pids[${floor%%:*}]}"
        sizes[${floor%%:*}]="$(stat -c %s "$sleeper") $(size "$sleeper" | awk 'NR == 2 {print $1}')"
        labels+=("${floor%%:*}")
    done
fi
if bench_have_busybox_crond; then
    mkdir -p "$work/busybox"
    for ((i = 0; i < tasks; i++)); do echo "0 0 1 1 * /bin/true"; done >"$work/busybox/root"
    busybox crond -f -c "$work/busybox" -L "$work/busybox.log" &
    pids[busybox-crond]=$!
    bench_own_pid "${pids[busybox-crond]}"
    binary=$(command -v busybox)
    sizes[busybox-crond]="$(stat -c %s "$binary") $(size "$binary" | awk 'NR == 2 {print $1}')"
    labels+=(busybox-crond)
fi
if bench_have_debian_cron; then
    table=/etc/cron.d/morvane-footprint-$$
    bench_own_path "$table"
    for ((i = 0; i < tasks; i++)); do echo "0 0 1 1 * root /bin/true"; done >"$table"
    chmod 644 "$table"
    /usr/sbin/cron -f &
    pids[debian-cron]=$!
    bench_own_pid "${pids[debian-cron]}"
    sizes[debian-cron]="$(stat -c %s /usr/sbin/cron) $(size /usr/sbin/cron | awk 'NR == 2 {print $1}')"
    labels+=(debian-cron)
fi

sleep 5
declare -A memory before
for label in "${labels[@]}"; do
    memory[$label]=$(bench_memory "${pids[$label]}")
done

# A window holds five wake-ups of a program that wakes once a minute, and one of them
# on a busy machine moves the figure by a third (two copies of one binary gave 71 and
# 94 us a wake-up in one run). Once memory is measured (copies would share their pages
# and halve each one's PSS), each morvane and each floor runs in COPIES copies more
# (default 2), and the CPU of all of a label's copies is pooled.
copies=${COPIES:-2}
declare -A copy_pids
start_copy() {  # start_copy LABEL COMMAND...
    local label=$1
    shift
    "$@" &
    bench_own_pid $!
    copy_pids[$label]="${copy_pids[$label]:-} $!"
}
# The copies start 20 s apart, so that no two wake at the same moment and warm
# each other's caches.
for ((k = 1; k <= copies; k++)); do
    sleep 20
    for pair in "$@"; do
        label=${pair%%=*}
        dir=$work/$label-copy$k
        mkdir -p "$dir"
        cp "$work/$label/morvane" "$work/$label/morvane.ini" "$dir/"
        start_copy "$label" "$dir/morvane" -run >/dev/null 2>"$dir/stderr.txt"
    done
    if [ -x "$sleeper" ]; then
        for floor in wake-up-floor:1 wake-up-floor-minute:60; do
            start_copy "${floor%%:*}" "$sleeper" "${floor#*:}"
        done
    fi
done
# Every process of a label together: "NS SLICES".
label_schedstat() {
    local pid ns slices total_ns=0 total_slices=0
    for pid in ${pids[$1]} ${copy_pids[$1]:-}; do
        read -r ns slices <<<"$(bench_schedstat_all "$pid")"
        total_ns=$((total_ns + ns))
        total_slices=$((total_slices + slices))
    done
    echo "$total_ns $total_slices"
}
sleep 5
for label in "${labels[@]}"; do
    before[$label]=$(label_schedstat "$label")
done
start=$(date +%s)
echo "== footprint with $tasks never-due tasks; CPU over ${window} s from $(date -u +%T)Z, $((copies + 1)) copies of each morvane and floor pooled"
echo "   (wake-ups: of all copies; CPU per second and per hour, wake-ups per hour: of one copy, the mean)"
sleep "$window"
elapsed=$(( $(date +%s) - start ))

printf '%-22s %10s %10s %9s %9s %7s %11s %12s %12s %11s %13s\n' program "file B" "text B" "RSS KiB" "PSS KiB" threads wake-ups "CPU/wake us" "CPU/s us" "wakes/hour" "CPU/hour ms"
declare -A rss pss cpu hourly cpuhour
for label in "${labels[@]}"; do
    read -r r p t <<<"${memory[$label]}"
    read -r ns0 sl0 <<<"${before[$label]}"
    read -r ns1 sl1 <<<"$(label_schedstat "$label")"
    read -r file text <<<"${sizes[$label]}"
    wakes=$(( sl1 - sl0 ))
    processes=$(wc -w <<<"${pids[$label]} ${copy_pids[$label]:-}")
    per=$(awk -v n=$(( ns1 - ns0 )) -v w="$wakes" 'BEGIN { if (w > 0) printf "%.1f", n / w / 1000; else print "n/a" }')
    persec=$(awk -v n=$(( ns1 - ns0 )) -v s="$elapsed" -v c="$processes" 'BEGIN { printf "%.1f", n / c / s / 1000 }')
    perhour=$(awk -v w="$wakes" -v s="$elapsed" -v c="$processes" 'BEGIN { printf "%.0f", w / c * 3600 / s }')
    cpuh=$(awk -v n=$(( ns1 - ns0 )) -v s="$elapsed" -v c="$processes" 'BEGIN { printf "%.2f", n / c / s * 3600 / 1000000 }')
    rss[$label]=$r
    pss[$label]=$p
    cpu[$label]=$per
    hourly[$label]=$perhour
    cpuhour[$label]=$cpuh
    printf '%-22s %10s %10s %9s %9s %7s %11s %12s %12s %11s %13s\n' "$label" "$file" "$text" "$r" "$p" "$t" "$wakes" "$per" "$persec" "$perhour" "$cpuh"
done

# Start lateness: the k-th start of a 1,1 task at unit 1 is due k + 1 seconds after the launch.
declare -A lateness
for pair in "$@"; do
    label=${pair%%=*}
    dir=$work/late-$label
    mkdir -p "$dir"
    cp "${pair#*=}" "$dir/morvane"
    printf '#!/bin/sh\ndate +%%s%%N >>%s/starts.txt\n' "$dir" >"$dir/note.sh"
    chmod 755 "$dir/note.sh"
    printf 'unit=1\n+task=1,1,%s/note.sh\n' "$dir" >"$dir/morvane.ini"
    sleep 1.2  # a file younger than a settle period would be waited for first
    launched=${EPOCHREALTIME/./}
    "$dir/morvane" -run >/dev/null 2>&1 &
    late_pid=$!
    bench_own_pid "$late_pid"
    sleep 12.5
    kill -INT "$late_pid" 2>/dev/null || true
    wait "$late_pid" 2>/dev/null || true
    lateness[$label]=$(awk -v l="$launched" '{ t = substr($1, 1, 16) + 0; due = l + NR * 1000000;
            d = (t - due) / 1000; if (d > max) max = d; sum += d; n++ }
        END { if (n) printf "%.1f %.1f %d", max, sum / n, n; else print "n/a n/a 0" }' "$dir/starts.txt")
done
echo
printf '%-22s %16s %16s %7s\n' program "latest start ms" "mean late ms" starts
for pair in "$@"; do
    label=${pair%%=*}
    read -r lmax lmean ln <<<"${lateness[$label]}"
    printf '%-22s %16s %16s %7s\n' "$label" "$lmax" "$lmean" "$ln"
done

compare() {  # compare LABEL what value reference-label reference-value
    awk -v a="$3" -v b="$5" -v l="$1" -v w="$2" -v r="$4" 'BEGIN {
        if (a == "" || b == "" || a == "n/a" || b == "n/a") { printf "   %s %s vs %s: not measured\n", l, w, r; exit }
        printf "   %s %s / %s = %.2f  %s\n", l, w, r, a / b, (a <= b ? "met" : "NOT MET") }'
}
echo
echo "Targets (at or below the peer, this run):"
for label in "$@"; do
    label=${label%%=*}
    compare "$label" PSS "${pss[$label]}" debian-cron "${pss[debian-cron]:-}"
    compare "$label" RSS "${rss[$label]}" busybox-crond "${rss[busybox-crond]:-}"
    compare "$label" "CPU per wake-up" "${cpu[$label]}" debian-cron "${cpu[debian-cron]:-}"
    compare "$label" "wake-ups per hour" "${hourly[$label]}" "61 (debian-cron ${hourly[debian-cron]:-?} + 1)" 61
    compare "$label" "CPU per hour" "${cpuhour[$label]}" debian-cron "${cpuhour[debian-cron]:-}"
    for floor in wake-up-floor wake-up-floor-minute; do
        floor2=$(awk -v f="${cpu[$floor]:-}" 'BEGIN { if (f == "" || f == "n/a") print ""; else printf "%.1f", 2 * f }')
        compare "$label" "CPU per idle wake-up" "${cpu[$label]}" "2x $floor" "$floor2"
    done
    compare "$label" "latest start (ms)" "${lateness[$label]%% *}" "50 ms" 50
done

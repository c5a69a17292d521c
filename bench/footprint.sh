#!/usr/bin/env bash
# Footprint, Linux build: each morvane binary given, busybox crond and Debian's
# cron, all holding TASKS never-due tasks (default 1000) and running side by side:
# binary size, RSS and PSS a few seconds after start (/proc: status, smaps_rollup),
# threads, and CPU per wake-up over a window that spans two minute boundaries
# (/proc/PID/task/*/schedstat: CPU time over timeslices). morvane runs in console
# mode at unit 1, so each of its wake-ups is one pass. wake-up-floor is a program
# that only sleeps a second at a time: what a wake-up costs on this machine.
#   bench/footprint.sh LABEL=BINARY [LABEL=BINARY ...]    (env: TASKS, WINDOW seconds,
#                        SLEEPER: the floor program, default beside the first binary)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

[ $# -gt 0 ] || { echo "usage: bench/footprint.sh LABEL=BINARY [LABEL=BINARY ...]" >&2; exit 2; }
tasks=${TASKS:-1000}
window=${WINDOW:-125}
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
        echo "unit=1"
        for ((i = 0; i < tasks; i++)); do echo "+task=604800,604800,/bin/true"; done
    } >"$dir/morvane.ini"
    "$dir/morvane" -run >/dev/null 2>"$dir/stderr.txt" &
    pids[$label]=$!
    bench_own_pid "${pids[$label]}"
    sizes[$label]="$(stat -c %s "$binary") $(size "$binary" | awk 'NR == 2 {print $1}')"
    labels+=("$label")
done

# The floor: a program that only sleeps a second at a time, for the cost of a bare wake-up.
sleeper=${SLEEPER:-$(dirname "${1#*=}")/bench/morvane_sleeper}
if [ -x "$sleeper" ]; then
    "$sleeper" &
    pids[wake-up-floor]=$!
    bench_own_pid "${pids[wake-up-floor]}"
    sizes[wake-up-floor]="$(stat -c %s "$sleeper") $(size "$sleeper" | awk 'NR == 2 {print $1}')"
    labels+=(wake-up-floor)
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
    before[$label]=$(bench_schedstat_all "${pids[$label]}")
done
start=$(date +%s)
echo "== footprint with $tasks never-due tasks; CPU over ${window} s from $(date -u +%T)Z"
sleep "$window"
elapsed=$(( $(date +%s) - start ))

printf '%-22s %10s %10s %9s %9s %7s %11s %12s %12s\n' program "file B" "text B" "RSS KiB" "PSS KiB" threads wake-ups "CPU/wake us" "CPU/s us"
declare -A rss pss cpu
for label in "${labels[@]}"; do
    read -r r p t <<<"${memory[$label]}"
    read -r ns0 sl0 <<<"${before[$label]}"
    read -r ns1 sl1 <<<"$(bench_schedstat_all "${pids[$label]}")"
    read -r file text <<<"${sizes[$label]}"
    wakes=$(( sl1 - sl0 ))
    per=$(awk -v n=$(( ns1 - ns0 )) -v w="$wakes" 'BEGIN { if (w > 0) printf "%.1f", n / w / 1000; else print "n/a" }')
    persec=$(awk -v n=$(( ns1 - ns0 )) -v s="$elapsed" 'BEGIN { printf "%.1f", n / s / 1000 }')
    rss[$label]=$r
    pss[$label]=$p
    cpu[$label]=$per
    printf '%-22s %10s %10s %9s %9s %7s %11s %12s %12s\n' "$label" "$file" "$text" "$r" "$p" "$t" "$wakes" "$per" "$persec"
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
done

#!/usr/bin/env bash
# Burst launch: N starts due at the same moment (default 1024), each of the tiny
# static stamp program, which writes its own start time to its own file.
# Measured side by side in one run, because only ratios within one run hold:
#   raw-spawn             posix_spawn of the stamp program in a tight loop (reaped
#                         afterwards); in the Windows build, CreateProcessA under Wine
#   raw-spawn-reset-signals  the same with every signal reset to default in the child
#   raw-fork-exec         fork and exec in a tight loop
#   morvane-worker-pass   the worker's pass with N due tasks (real platform, in process)
#   morvane-program       the morvane program in console mode (-run) with N tasks due at once
#                         (from its launch: its start-up and first load included)
#   busybox-crond         busybox crond with N jobs due in the same minute
#   debian-cron           Debian's cron with N jobs due in the same minute (/etc/cron.d)
# The Windows build (a build directory with morvane.exe) runs under Wine in the
# build's own prefix and is measured against CreateProcessA alone.
# "first"/"last" are the earliest and latest start after the pass (or loop, or
# minute, or program launch) began; starts/s is (N - 1) / (last - first).
# The machine's noise swings the rates by 1.5x from one run to the next, so the
# launchers but the cron daemons run ROUNDS times (default 5; 3 under Wine), interleaved;
# each round gives a ratio to the raw spawn of the same round, and the median of
# those ratios is reported. The others are set against the medians of the rounds.
#   bench/burst.sh BUILD_DIR [N] [--no-peers]      (env: ROUNDS)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

build=$(cd "${1:?usage: bench/burst.sh BUILD_DIR [N] [--no-peers]}" && pwd)
count=${2:-1024}
peers=yes
[ "${3:-}" = --no-peers ] && peers=no
bench_make_work_dir burst
if bench_is_windows_build "$build"; then
    windows=yes
    peers=no
    rounds=${ROUNDS:-3}
    bench_wine_start "$build" "$work/wine.log"
    stamp=$(bench_winpath "$build/bench/morvane_stamp.exe")
    harness() { wine "$build/bench/morvane_burst.exe" "$@"; }
    place() { bench_winpath "$1"; }
    program_name=morvane.exe
    separator='\'
else
    windows=no
    rounds=${ROUNDS:-5}
    stamp=$build/bench/morvane_stamp
    harness() { "$build/bench/morvane_burst" "$@"; }
    place() { printf '%s' "$1"; }
    program_name=morvane
    separator=/
fi
declare -A rounds_of  # label -> the rates of its rounds, blank-separated

record() {
    local line label rate
    line=$(grep '^RESULT' "$1" | tail -1) || return 0
    read -r _ label _ _ _ _ rate _ <<<"$line"
    rounds_of[$label]="${rounds_of[$label]:-} $rate"
}

measure() {
    local log=$work/$1.out
    shift
    "$@" >"$log" 2>&1 || true
    grep -v -e '^RESULT' -e '^log:' "$log" || true
    record "$log"
}

median() {
    tr ' ' '\n' | grep . | sort -g |
        awk '{v[++n] = $1} END { if (n) print (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) }'
}
rounds_count() { wc -w <<<"${rounds_of[$1]:-}"; }

# subject / reference: the median of the rounds' ratios when both ran in rounds,
# else the ratio of their medians; "n/a" when either is missing.
ratio() {
    local -a a b
    read -r -a a <<<"${rounds_of[$1]:-}"
    read -r -a b <<<"${rounds_of[$2]:-}"
    [ ${#a[@]} -gt 0 ] && [ ${#b[@]} -gt 0 ] || { echo n/a; return; }
    local values="" i
    if [ ${#a[@]} -gt 1 ] && [ ${#a[@]} -eq ${#b[@]} ]; then
        for ((i = 0; i < ${#a[@]}; i++)); do
            values+=" $(awk -v x="${a[i]}" -v y="${b[i]}" 'BEGIN { if (y > 0) printf "%.4f", x / y }')"
        done
    else
        values=$(awk -v x="$(printf '%s' "${a[*]}" | median)" -v y="$(printf '%s' "${b[*]}" | median)" \
            'BEGIN { if (y > 0) printf "%.4f", x / y }')
    fi
    local result
    result=$(printf '%s' "$values" | median)
    [ -n "$result" ] && printf '%.2f' "$result" || echo n/a
}
verdict() {
    awk -v r="$1" -v t="$2" 'BEGIN { if (r == "n/a") print "not measured"; else if (r + 0 >= t) print "met"; else print "NOT MET" }'
}

# A cron job line per stamp file; $1 the directory, $2 "MINUTE HOUR", $3 the user field or "".
cron_lines() {
    local out=$1 when=$2 user=$3 i
    for ((i = 0; i < count; i++)); do
        printf '%s * * * %s%s %s/out/%04d\n' "$when" "${user:+$user }" "$stamp" "$out" "$i"
    done
}
wait_for_minute() {
    local minute=$1 label=$2 out=$3
    harness collect "$out" "$count" "${minute}000000000" "$label" $(( minute - $(date +%s) + 90 ))
}

# The whole program: its own directory with the schedule beside it, a fresh one each round.
program_schedule() {
    local dir=$1 i
    echo "unit=60"
    for ((i = 0; i < count; i++)); do
        printf '+task="1,0,%s %s%sout%s%04d"\n' "$stamp" "$(place "$dir")" "$separator" "$separator" "$i"
    done
}
program_round() {
    local dir=$work/program-$1 begin pid
    mkdir -p "$dir/out"
    cp "$build/$program_name" "$dir/$program_name"
    program_schedule "$dir" >"$dir/morvane.ini"
    begin=$(bench_now_ns)
    if [ $windows = yes ]; then
        wine "$dir/$program_name" -run >"$dir/console.txt" 2>&1 &
    else
        "$dir/$program_name" -run >"$dir/console.txt" 2>&1 &
    fi
    pid=$!
    bench_own_pid "$pid"
    measure morvane-program harness collect "$(place "$dir")" "$count" "$begin" morvane-program 300
    bench_stop "$pid" INT
    rm -rf "$dir/out"
}

echo "== burst launch of $count starts ($(date -u +%FT%TZ), $(nproc) CPUs, $([ $windows = yes ] && echo "Windows build under Wine" || echo "Linux build"), load $(cut -d' ' -f1-3 /proc/loadavg))"
for ((round = 1; round <= rounds; round++)); do
    echo "-- round $round of $rounds (load $(cut -d' ' -f1-3 /proc/loadavg))"
    measure raw-spawn harness spawn "$stamp" "$(place "$work/raw")" "$count"
    if [ $windows = no ]; then
        measure raw-spawn-reset-signals harness spawn-reset "$stamp" "$work/reset" "$count"
        measure raw-fork-exec harness fork "$stamp" "$work/fork" "$count"
    fi
    measure morvane-worker-pass harness worker "$stamp" "$(place "$work/worker")" "$count"
    program_round "$round"
done
echo "-- once each"

if [ $peers = yes ] && bench_have_busybox_crond; then
    dir=$work/busybox
    mkdir -p "$dir/tabs" "$dir/out"
    minute=$(bench_next_minute 5)
    cron_lines "$dir" "$(bench_cron_fields "$minute")" "" >"$dir/tabs/root"
    busybox crond -f -c "$dir/tabs" -L "$dir/crond.log" &
    pid=$!
    bench_own_pid "$pid"
    echo "   (busybox crond: waiting for $(date -d "@$minute" +%T))"
    measure busybox-crond wait_for_minute "$minute" busybox-crond "$dir"
    bench_stop "$pid"
elif [ $windows = no ]; then
    echo "   busybox crond: not measured (--no-peers, or busybox without crond: apt-get install busybox-static)"
fi

if [ $peers = yes ] && bench_have_debian_cron; then
    dir=$work/debian
    mkdir -p "$dir/out"
    table=/etc/cron.d/morvane-bench-$$
    bench_own_path "$table"
    minute=$(bench_next_minute 5)
    cron_lines "$dir" "$(bench_cron_fields "$minute")" root >"$table"
    chmod 644 "$table"
    /usr/sbin/cron -f &
    pid=$!
    bench_own_pid "$pid"
    echo "   (Debian cron: waiting for $(date -d "@$minute" +%T))"
    measure debian-cron wait_for_minute "$minute" debian-cron "$dir"
    bench_stop "$pid"
    rm -f "$table"
elif [ $windows = no ]; then
    echo "   Debian cron: not measured (--no-peers, not installed, or a cron is running already)"
fi

echo
echo "Starts per second, median of the rounds:"
for label in raw-spawn raw-spawn-reset-signals raw-fork-exec morvane-worker-pass morvane-program busybox-crond debian-cron; do
    [ -n "${rounds_of[$label]:-}" ] || continue
    echo "   $label: $(printf '%s' "${rounds_of[$label]}" | median)   (rounds:${rounds_of[$label]})"
done
echo "Ratios of starts per second, this run (in rounds: the median of the rounds' ratios):"
for subject in morvane-worker-pass morvane-program; do
    r=$(ratio "$subject" raw-spawn)
    echo "   $subject / raw-spawn = $r   (target >= 0.8: $(verdict "$r" 0.8))"
    [ $windows = yes ] && continue
    echo "   $subject / raw-spawn-reset-signals = $(ratio "$subject" raw-spawn-reset-signals)"
    echo "   $subject / raw-fork-exec = $(ratio "$subject" raw-fork-exec)"
    for peer in busybox-crond debian-cron; do
        r=$(ratio "$subject" "$peer")
        echo "   $subject / $peer = $r   (target > 1: $(verdict "$r" 1.0001))"
    done
done

#!/usr/bin/env bash
# `morvane check --all-hosts --no-programs` on files of 1 000, 10 000 and 100 000
# host names, in three forms: one `#if defined(HOSTn)` block per name, blocks
# of `defined(HOSTa) || defined(HOSTb)`, and one `#if`/`#elif` chain of every
# name with an `#else`. Each name's task has a command of its own, so every
# variant is distinct. Prints wall time and peak memory (RSS) of each run, and
# the ratios from each size to the next (target: x10 names costs at most x12).
# Each size runs ROUNDS times (default 3) and shows its fastest run: the machine is shared.
#   check_hosts.sh BUILD [LIMIT_SECONDS] [ROUNDS]   (Linux build; a run past the limit is cut and shown as such)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1
limit=${2:-600}
rounds=${3:-3}
program=$build/morvane
[ -x "$program" ] || { echo "no $program" >&2; exit 2; }
bench_make_work_dir check-hosts
sizes=(1000 10000 100000)

write_form() {  # write_form FORM N FILE
    awk -v form="$1" -v n="$2" 'BEGIN {
        print "unit=60"
        if (form == "blocks") {
            for (i = 0; i < n; i++) printf "#if defined(HOST%d)\n+task=\"1,0,/bin/true %d\"\n#endif\n", i, i
        } else if (form == "or-pairs") {
            for (i = 0; i < n; i += 2) printf "#if defined(HOST%d) || defined(HOST%d)\n+task=\"1,0,/bin/true %d\"\n#endif\n", i, i + 1, i
        } else {
            for (i = 0; i < n; i++) printf "#%s defined(HOST%d)\n+task=\"1,0,/bin/true %d\"\n", i ? "elif" : "if", i, i
            print "#else"; print "+task=1,0,/bin/false"; print "#endif"
        }
    }' >"$3"
}

echo "== check --all-hosts --no-programs: seconds and peak RSS (KiB) by host names"
printf '%-9s %8s %10s %10s %10s %8s %8s\n' form names bytes seconds rss_kib "x time" "x rss"
for form in blocks or-pairs elif-chain; do
    previous_time= previous_rss=
    for n in "${sizes[@]}"; do
        file=$work/$form-$n.ini
        write_form "$form" "$n" "$file"
        seconds= rss=
        for ((round = 0; round < rounds; ++round)); do
            status=0
            /usr/bin/time -f '%e %M' -o "$work/time.txt" timeout "$limit" \
                "$program" check "$file" --all-hosts --no-programs >"$work/out.txt" 2>&1 || status=$?
            [ "$status" -ne 124 ] || break
            # time's last line: before it, a line that tells of a status other than 0.
            read -r round_seconds round_rss < <(tail -n 1 "$work/time.txt")
            if [ -z "$seconds" ] || awk -v a="$round_seconds" -v b="$seconds" 'BEGIN { exit !(a < b) }'; then
                seconds=$round_seconds rss=$round_rss
            fi
        done
        if [ "$status" -eq 124 ]; then seconds=">$limit" rss=-; fi
        ratio_time=- ratio_rss=-
        if [ -n "$previous_time" ] && [ "$status" -ne 124 ]; then
            ratio_time=$(awk -v a="$previous_time" -v b="$seconds" 'BEGIN { printf "%.1f", b / (a > 0.005 ? a : 0.005) }')
            ratio_rss=$(awk -v a="$previous_rss" -v b="$rss" 'BEGIN { printf "%.1f", b / a }')
        fi
        printf '%-9s %8d %10d %10s %10s %8s %8s\n' "$form" "$n" "$(stat -c %s "$file")" "$seconds" "$rss" "$ratio_time" "$ratio_rss"
        [ "$status" -eq 0 ] || [ "$status" -eq 1 ] || echo "   (exit status $status)"
        previous_time=$seconds previous_rss=$rss
        rm -f "$file"
        [ "$status" -ne 124 ] || break
    done
done

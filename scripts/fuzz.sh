#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them; fails on any finding.
#   scripts/fuzz.sh --quick        about 20 s per target (the test command runs this)
#   scripts/fuzz.sh --long N [TARGET...]   N executions per target, spread over several jobs
# Targets: config_reader task_table state_reader (all when none is named).
# The growing corpus is kept in build/fuzz/corpus/TARGET (the seeds are fuzz/corpus,
# and fuzz/state_corpus for the state reader);
# findings go to build/fuzz/findings/TARGET, logs to build/fuzz/logs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=${1:-}
case $mode in
--quick) seconds=${MORVANE_FUZZ_SECONDS:-20} ;;
--long)
    runs=${2:?usage: scripts/fuzz.sh --long EXECUTIONS [TARGET...]}
    jobs=${MORVANE_FUZZ_JOBS:-$(( $(nproc) / 2 > 1 ? $(nproc) / 2 : 1 ))}
    shift 2
    ;;
*)
    echo "usage: scripts/fuzz.sh --quick | --long EXECUTIONS [TARGET...]" >&2
    exit 2
    ;;
esac

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target morvane_fuzz -j "$(nproc)"

build=$root/build/fuzz
targets=(config_reader task_table state_reader)
[ "$mode" = --long ] && [ $# -gt 0 ] && targets=("$@")
# Inputs up to 4096 bytes: five times the executions of 20 000-byte inputs. (The
# limit of 1024 tasks needs a longer file; the unit tests hold that case.)
options=(-timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1)
# Short allocation stacks make the sanitizer's bookkeeping cheaper; run a
# finding's input again (program INPUT) with the default to see the whole stack.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=2}
failed=0
for target in "${targets[@]}"; do
    program=$build/fuzz/morvane_fuzz_$target
    corpus=$build/corpus/$target
    findings=$build/findings/$target
    log=$build/logs/$target-${mode#--}.log
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    # The seeds and the words: the state reader's are its own file format.
    if [ "$target" = state_reader ]; then
        seeds=$root/fuzz/state_corpus
        dictionary=$root/fuzz/state.dict
    else
        seeds=$root/fuzz/corpus
        dictionary=$root/fuzz/config.dict
    fi
    if [ "$mode" = --quick ]; then
        run=(-max_total_time="$seconds")
        echo "== fuzz $target: ${seconds} s"
    else
        run=(-runs="$runs" -fork="$jobs")
        echo "== fuzz $target: $runs executions in $jobs jobs"
    fi
    start=$(date +%s)
    if "$program" "${options[@]}" -dict="$dictionary" "${run[@]}" -artifact_prefix="$findings/" "$corpus" "$seeds" \
        >"$log" 2>&1; then
        status=0
    else
        status=$?
    fi
    # A single run ends with its statistics; a run in jobs with its last status line.
    executed=$(grep -E '^stat::number_of_executed_units:' "$log" | tail -1 | awk '{print $2}' || true)
    [ -n "$executed" ] || executed=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
    found=$(find "$findings" -type f -newermt "@$start" | wc -l)
    echo "   executions: ${executed:-?}  time: $(( $(date +%s) - start )) s  findings: $found  exit: $status  log: $log"
    if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
        failed=1
        grep -E -m 5 'ERROR|SUMMARY|runtime error|config reader:|task table:|state reader:' "$log" || tail -20 "$log"
    fi
done
# Jobs ended by the fuzzer's own timer leave their input directories behind.
for directory in /dev/shm/morvane-fuzz-*; do
    [ -d "$directory" ] && ! kill -0 "${directory##*-}" 2>/dev/null && rm -rf "$directory"
done
[ "$failed" -eq 0 ] && echo "== fuzz: no findings" || { echo "== fuzz: FINDINGS (see above)"; exit 1; }

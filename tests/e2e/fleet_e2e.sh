#!/usr/bin/env bash
# What a fleet's monitoring reads from the real program, with real tools:
# 1. morvane.prom beside the state file passes promtool's check, and a real
#    node_exporter's textfile collector, pointed at the program's directory on a
#    loopback port, serves its metrics with the values the state file holds.
# 2. status --json parses as JSON (valid UTF-8), with commands that hold quotes,
#    backslashes, control characters and a byte that forms no UTF-8; its digests are
#    those the README's forms give, and those of the state file and (Wine) of event 100.
# 3. A task that exits 3 shows its exit code and a count of ends other than 0, in
#    morvane.prom through node_exporter and in status --json.
#   fleet_e2e.sh PROGRAM MARKER ENDER [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
ender=$3
e2e_arguments "$1" "$2" "${4:-}"
e2e_work_dir fleet
e2e_program_in "$work/bin" "$marker" "$ender"
ender_name=$(basename "$ender")
# Under Wine: the events' strings on Wine's eventlog channel, in err.txt.
export WINEDEBUG=-all,trace+eventlog
exporter_pid=
e2e_at_exit() {
    [ -z "$exporter_pid" ] || kill "$exporter_pid" 2>/dev/null || true
}

printf 'unit=1\nheartbeat=24\n+task=1,0,"%s ticks.txt \\"q\\" b\\c"\n+task=3600,0,"%s once.txt x"\n+task=3600,0,"%s 100 3"\n' \
    "$marker_name" "$marker_name" "$ender_name" >"$ini"

prom_has_three_starts_and_the_exit() {
    [ "$(grep -c '^morvane_task_last_start_timestamp_seconds{' morvane.prom 2>/dev/null)" -eq 3 ] &&
        has_lines ticks.txt 2 && grep -q '^morvane_task_last_exit_code{.*line="5".*} 3$' morvane.prom
}

echo "== a run writes morvane.prom"
start_run
wait_until 60 prom_has_three_starts_and_the_exit ||
    fail "no metrics of three started tasks and an exit 3: $(cat morvane.prom 2>/dev/null)"
stop_run_cleanly

echo "== promtool check metrics"
promtool check metrics <morvane.prom || fail "promtool refused morvane.prom"

echo "== status --json"
${runner:-} "./$name" status --json </dev/null >status.json 2>status.err || true
python3 - "$ini" status.json <<'PY' || fail "status --json: $(cat status.json)"
import hashlib, json, sys
ini, out = sys.argv[1], sys.argv[2]
status = json.load(open(out, encoding="utf-8"))
schedule = status["schedule"]
tasks = schedule["tasks"]
assert [t["kind"] for t in tasks] == ["P", "P", "P"], tasks
assert schedule["writer_running"] is False, schedule
ends = tasks[2]
assert ends["last_end"] == {"status_known": True, "exit_code": 3, "signal": None,
                            "duration_seconds": ends["last_end"]["duration_seconds"]}, ends
assert ends["last_end"]["duration_seconds"] >= 0.1, ends
assert (ends["starts"], ends["nonzero_ends"], ends["skips"], ends["failed_starts"]) == (1, 1, 0, 0), ends
assert ends["running"] is None, ends
assert tasks[0]["starts"] >= 2 and tasks[0]["nonzero_ends"] == 0, tasks[0]
assert tasks[0]["last_end"]["exit_code"] == 0, tasks[0]
assert tasks[0]["command"].endswith(' ticks.txt "q" b\\c'), tasks[0]["command"]
assert hashlib.sha256(open(ini, "rb").read()).hexdigest() == schedule["file_digest"]
form = "%d\n" % schedule["unit_seconds"] + "".join(
    "%s\n%d\n%d\n%s\n" % (t["kind"], t["interval_seconds"], t["delay_seconds"], t["command"]) for t in tasks)
assert hashlib.sha256(form.encode()).hexdigest() == schedule["variant_digest"], form
for t in tasks:
    assert t["last_start_epoch"] is not None and t["last_start"].endswith("Z"), t
    idform = "%s\n%d\n%d\n%s\n" % (t["kind"], t["interval_seconds"], t["delay_seconds"], t["command"])
    assert hashlib.sha256(idform.encode()).hexdigest()[:12] == t["id"], t
PY
variant=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["schedule"]["variant_digest"])' status.json)
last=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["schedule"]["tasks"][1]["last_start_epoch"])' status.json)
grep -q "^digests [0-9a-f]\{64\} $variant" "$state" || fail "the state file holds other digests: $(plain "$state")"

if [ -n "$runner" ]; then
    # Wine prints an event's strings on its eventlog channel of the event's level.
    file_digest=$(sha256sum <"$ini" | cut -d' ' -f1)
    grep -F 'trace:eventlog:' err.txt | grep -qF "unit [1] tasks [3] digest [$file_digest] variant [$variant]" ||
        fail "event 100 without the digests: $(grep -F eventlog err.txt)"
fi

echo "== node_exporter reads the directory"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
prometheus-node-exporter --web.listen-address="127.0.0.1:$port" --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$PWD" >exporter.txt 2>&1 &
exporter_pid=$!
wait_until 30 curl -sf -o metrics.txt "http://127.0.0.1:$port/metrics" || fail "node_exporter did not serve: $(cat exporter.txt)"
grep -qx 'morvane_tasks 3' metrics.txt || fail "no task count: $(grep morvane metrics.txt)"
grep -q "^morvane_schedule_info{.*variant_digest=\"$variant\".*} 1$" metrics.txt || fail "no info: $(grep morvane metrics.txt)"
python3 - metrics.txt "$last" <<'PY' || fail "no last start $last of the task of line 4: $(grep morvane metrics.txt)"
import re, sys
text, last = open(sys.argv[1]).read(), float(sys.argv[2])
found = re.search(r'^morvane_task_last_start_timestamp_seconds\{line="4",task="[0-9a-f]{12}"\} (\S+)$', text, re.M)
assert found and float(found.group(1)) == last, found
PY
python3 - metrics.txt <<'PY' || fail "no exit 3 and end other than 0 of the task of line 5: $(grep morvane metrics.txt)"
import re, sys
text = open(sys.argv[1]).read()
def value(name):
    found = re.search(r'^%s\{line="5",task="[0-9a-f]{12}"\} (\S+)$' % name, text, re.M)
    assert found, name
    return float(found.group(1))
assert value("morvane_task_last_exit_code") == 3
assert value("morvane_task_nonzero_ends_total") == 1 and value("morvane_task_starts_total") == 1
assert value("morvane_task_skips_total") == 0 and value("morvane_task_failed_starts_total") == 0
assert value("morvane_task_running") == 0 and value("morvane_task_last_duration_seconds") >= 0.1
assert re.search(r'^# TYPE morvane_task_nonzero_ends_total counter$', text, re.M)
PY
grep -q '^node_textfile_scrape_error 0$' metrics.txt || fail "the collector could not read the file: $(grep textfile metrics.txt)"

echo "== control characters and a byte of an ANSI code page in a command: status --json escapes them"
python3 - "$state" <<'PY'
import sys
path = sys.argv[1]
text = open(path, "rb").read()
text = text.replace(b" once.txt x", b" once.txt \x01\x1f\tx\\\"\xe9")
open(path, "wb").write(text)
PY
${runner:-} "./$name" status --json </dev/null >control.json 2>/dev/null || true
python3 - control.json <<'PY' || fail "status --json with control characters: $(cat -A control.json)"
import json, sys
raw = open(sys.argv[1], encoding="utf-8", errors="strict").read()
assert "\\u0001" in raw and "\\u001f" in raw and "\\u0009" in raw and "\\u00e9" in raw, raw
command = json.loads(raw)["schedule"]["tasks"][1]["command"]
assert command.endswith(' once.txt \x01\x1f\tx\\"\u00e9'), repr(command)
PY
echo "fleet_e2e passed"

#!/usr/bin/env bash
# Windows delivery under Wine, in a prefix of its own: the version and message table
# of morvane.exe; the event source and description that `install` writes and `remove`
# takes back; then the MSI: a silent install, a start that runs a task, an upgrade to
# a newer version that keeps the edited schedule, and a silent uninstall that leaves
# the schedule and the log.
#   msi_e2e.sh MSI NEXT_MSI ZIP MORVANE_EXE MARKER_EXE RESOURCES_EXE WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
msi=$1
next_msi=$2
program=$4
marker=$5
resources=$6
work_dir=$7
description='Starts the command lines scheduled in morvane.ini beside the program; errors go to morvane.log.'
service_key='HKLM\System\CurrentControlSet\Services\Morvane'
source_key='HKLM\System\CurrentControlSet\Services\EventLog\Application\Morvane'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

for file in "$msi" "$next_msi"; do
    [ -f "$file" ] || fail "$file is missing: build the target msi first"
done

e2e_at_exit() {
    bash "$here/../wine/prefix.sh" stop "$work"
}
e2e_work_dir msi "$work_dir"
mkdir -p "$work/bin" "$work/out"
bash "$here/../wine/prefix.sh" start "$work"
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all LANG=C.UTF-8
# The package's own prefix: the service helpers run Windows programs through wine itself.
runner=wine
installed=$WINEPREFIX/drive_c/Program\ Files/Morvane

no_key() {
    ! timeout 60 wine reg query "$1" </dev/null >/dev/null 2>&1
}

# Fails unless the last command printed exactly the lines given (as one string).
expect_output_lines() {
    [ "$(cat "$work/last.txt")" = "$1" ] || fail "expected output: $1"
}

# `reg query KEY [ARGS]` with its CRs removed. Under load Wine now and then fails to
# start reg.exe at all ("ShellExecuteEx failed"): such a query is tried again.
reg_query() {
    local try
    for try in 1 2 3 4 5; do
        if timeout 60 wine reg query "$@" </dev/null 2>/dev/null | tr -d '\r' >"$work/query.txt" &&
            grep -q '^HKEY_' "$work/query.txt"; then
            cat "$work/query.txt"
            return 0
        fi
        sleep 1
    done
    cat "$work/query.txt"
    return 1
}

# Shows the query and what `reg query KEY` prints.
show_query() {
    echo "\$ reg query $1"
    reg_query "$1"
}

# Fails unless `reg query KEY` shows the value NAME of TYPE as exactly VALUE.
expect_value() {
    local key=$1 name=$2 type=$3 value=$4
    reg_query "$key" >"$work/values.txt" || true
    grep -qxF -- "    $name    $type    $value" "$work/values.txt" || {
        echo "--- reg query $key:"
        cat "$work/values.txt"
        fail "$key: expected $name $type $value"
    }
}

# Event Viewer's text of an error event of the service: identifier 0 with its two strings,
# formatted from the message table of the file the event source names.
expect_event_text() {
    local module=$1
    wine_do "$resources" message "$module" 0 "Morvane error: 1063" "StartServiceCtrlDispatcher failed." ||
        fail "the message table of $module does not format event 0"
    echo
    [ "$(od -An -c "$work/last.raw" | tr -s ' ')" = "$(printf 'Morvane error: 1063\r\nStartServiceCtrlDispatcher failed.' | od -An -c | tr -s ' ')" ] ||
        fail "event 0 does not read as its two strings, one per line"
}

echo "== version information of morvane.exe"
wine_do "$resources" version "$(windows_path "$program")"
version=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductVersion" { print $2 }')
expect_output_lines "FILEVERSION=$version.0
ProductName=Morvane
FileDescription=Morvane Execute
FileVersion=$version
ProductVersion=$version"

echo "== install registers the event source and the description; remove takes the source back"
# A directory with a blank, as under Program Files.
mkdir -p "$work/my bin"
cp "$program" "$work/my bin/morvane.exe"
exe=$(windows_path "$work/my bin/morvane.exe")
wine_do "$work/my bin/morvane.exe" install
[ "$(cat "$work/last.txt")" = "Morvane Execute installed." ] || fail "install did not report success alone"
expect_value "$service_key" Description REG_SZ "$description"
expect_value "$service_key" ImagePath REG_SZ "\"$exe\""
expect_value "$source_key" EventMessageFile REG_EXPAND_SZ "$exe"
expect_value "$source_key" TypesSupported REG_DWORD 0x7
expect_event_text "$exe"
wine_do "$work/my bin/morvane.exe" remove
[ "$(cat "$work/last.txt")" = "Morvane Execute removed." ] || fail "remove did not report success alone"
wait_until 30 not_installed || fail "the removed service is still registered"
no_key "$source_key" || fail "remove left the event source"

echo "== msiexec /i: files, service and event source"
wine_do msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i failed"
[ -f "$installed/morvane.exe" ] || fail "no C:\\Program Files\\Morvane\\morvane.exe"
cmp -s "$installed/morvane.exe" "$(dirname "$msi")/morvane.exe" || fail "the installed program is not the build's"
[ -f "$installed/morvane.ini" ] || fail "no morvane.ini was installed beside the program"
installed_exe='C:\Program Files\Morvane\morvane.exe'
show_query "$service_key"
show_query "$source_key"
expect_value "$service_key" Type REG_DWORD 0x10
expect_value "$service_key" Start REG_DWORD 0x3
expect_value "$service_key" ErrorControl REG_DWORD 0x1
expect_value "$service_key" ObjectName REG_SZ LocalSystem
expect_value "$service_key" DisplayName REG_SZ "Morvane Execute"
expect_value "$service_key" Description REG_SZ "$description"
# Windows Installer registers the key file's path quoted; Wine's stores it unquoted.
image_path=$(reg_query "$service_key" /v ImagePath | awk -F '    ' '$2 == "ImagePath" { print $4 }')
case $image_path in
"\"$installed_exe\"") echo "image path quoted: $image_path" ;;
"$installed_exe") echo "NOTE: Wine's installer stored the image path unquoted: $image_path" ;;
*) fail "image path is neither the quoted program nor Wine's unquoted form: $image_path" ;;
esac
expect_value "$source_key" EventMessageFile REG_EXPAND_SZ "$installed_exe"
expect_value "$source_key" TypesSupported REG_DWORD 0x7
expect_event_text "$installed_exe"

echo "== net start Morvane runs a task"
cp "$marker" "$work/bin/"
marker_path=$(windows_path "$work/bin/$(basename "$marker")")
out=$(windows_path "$work/out")
# The administrator's edit of the installed schedule, kept by the upgrade and the uninstall.
printf 'unit=1\r\n+task=1,0,"%s \\"%s\\\\tick.txt\\" tick"\r\n+task=B,0,"missing-program.exe"\r\n' \
    "$marker_path" "$out" >"$installed/morvane.ini"
cp "$installed/morvane.ini" "$work/edited.ini"
wine_do net start Morvane || true
wait_until 30 state_is RUNNING || fail "the service did not reach RUNNING (state $(service_state))"
wait_until 30 has_lines "$work/out/tick.txt" 1 || fail "the installed service ran no task"
wait_until 30 grep -q "Execute error : file \\[" "$installed/morvane.log" || fail "no morvane.log beside the installed program"
echo "tick.txt: $(head -n 1 "$work/out/tick.txt")"

echo "== msiexec /i of a newer version upgrades in place"
# Stopped first: Wine's installer does not wait for the stop it sends, so the running
# program is still in use when the new one is copied, and the upgrade ends with 3010
# (restart required; 194 as an exit status). Windows waits for the stop (Wait=yes).
wine_do net stop Morvane || true
wait_until 30 state_is STOPPED || fail "the service did not reach STOPPED before the upgrade"
old_product=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductCode" { print $2 }')
new_product=$(msiinfo export "$next_msi" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductCode" { print $2 }')
next_version=$(msiinfo export "$next_msi" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductVersion" { print $2 }')
wine_do msiexec /i "$(windows_path "$next_msi")" /qn || fail "msiexec /i of the newer version failed"
show_query "$uninstall_key"
expect_value "$uninstall_key\\$new_product" DisplayVersion REG_SZ "$next_version"
no_key "$uninstall_key\\$old_product" || fail "the older version is still installed beside the newer"
cmp -s "$installed/morvane.ini" "$work/edited.ini" || fail "the upgrade replaced the edited morvane.ini"
[ -f "$installed/morvane.exe" ] || fail "the upgrade left no program"
expect_value "$service_key" DisplayName REG_SZ "Morvane Execute"
expect_value "$source_key" EventMessageFile REG_EXPAND_SZ "$installed_exe"
wait_until 30 state_is STOPPED || fail "the service is not STOPPED after the upgrade (state $(service_state))"
wine_do net start Morvane || true
wait_until 30 state_is RUNNING || fail "the upgraded service did not reach RUNNING (state $(service_state))"
lines=$(wc -l <"$work/out/tick.txt")
wait_until 30 has_lines "$work/out/tick.txt" $((lines + 1)) || fail "the upgraded service ran no task"

echo "== msiexec /x of a running service stops and removes it and its event source"
wine_do msiexec /x "$(windows_path "$next_msi")" /qn || fail "msiexec /x failed"
# Wine's msiexec returns while the service is still stop-pending.
wait_until 60 not_installed || fail "uninstall left the service (state $(service_state))"
no_key "$source_key" || fail "uninstall left the event source"
no_key "$uninstall_key\\$new_product" || fail "the product is still registered"
cmp -s "$installed/morvane.ini" "$work/edited.ini" || fail "uninstall removed or changed morvane.ini"
[ -s "$installed/morvane.log" ] || fail "uninstall removed morvane.log"
# Wine does not wait for the stop either, so the program was still in use when its
# file was to be deleted; Windows waits (Wait=yes) and deletes it.
[ ! -e "$installed/morvane.exe" ] || echo "NOTE: Wine's uninstall left the running service's morvane.exe behind"

echo "== msiexec /i over a schedule that is there keeps it; msiexec /x of a stopped service"
wine_do msiexec /i "$(windows_path "$next_msi")" /qn || fail "msiexec /i over the kept schedule failed"
cmp -s "$installed/morvane.ini" "$work/edited.ini" || fail "the install replaced the morvane.ini that was there"
state_is STOPPED || fail "the reinstalled service is not STOPPED (state $(service_state))"
wine_do msiexec /x "$(windows_path "$next_msi")" /qn || fail "msiexec /x failed"
wait_until 60 not_installed || fail "uninstall left the service (state $(service_state))"
no_key "$source_key" || fail "uninstall left the event source"
[ ! -e "$installed/morvane.exe" ] || fail "uninstall left morvane.exe"
cmp -s "$installed/morvane.ini" "$work/edited.ini" || fail "uninstall removed or changed morvane.ini"
[ -s "$installed/morvane.log" ] || fail "uninstall removed morvane.log"
echo "left in C:\\Program Files\\Morvane: $(ls "$installed" | tr '\n' ' ')"
[ "$(ls "$installed" | tr '\n' ' ')" = "morvane.ini morvane.log " ] || fail "left in the program's directory: $(ls "$installed")"

echo "PASS: version, message table, install's event source and description, MSI install, upgrade and uninstall"

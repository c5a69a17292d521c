#!/usr/bin/env bash
# The Debian package on this machine, as root, one step after another: its files and
# control data, lintian, the unit that `install --start auto` writes, then dpkg -i,
# an upgrade that keeps an edited schedule, dpkg -r and dpkg -P. Where systemd does
# not run, the maintainer scripts must call no systemctl; for the steps that need a
# running systemd, /run/systemd/system is made for the step (only where no systemd
# runs) and stand-ins of systemctl and deb-systemd-invoke on PATH record the calls.
# Any earlier install of the package is purged first and last.
#   deb_e2e.sh DEB NEXT_DEB
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
deb=$(realpath "$1")
next_deb=$(realpath "$2")
directory=/opt/morvane
unit=/lib/systemd/system/Morvane.service
local_unit=/etc/systemd/system/Morvane.service
wants_link=/etc/systemd/system/multi-user.target.wants/Morvane.service
marker=/run/systemd/system
made_marker=

[ "$(id -u)" = 0 ] || fail "the package test needs root"
for file in "$deb" "$next_deb"; do
    [ -f "$file" ] || fail "$file is missing: build the targets deb and deb_next first"
done

e2e_work_dir deb
cleanup() {
    [ -n "$made_marker" ] && rmdir "$marker" 2>/dev/null
    dpkg -P morvane >/dev/null 2>&1 || true
    e2e_cleanup
}
trap cleanup EXIT

# Stand-ins that record each call that needs a running systemd as one line in
# $work/calls. deb-systemd-helper enables through systemctl --root=/ (files only,
# no running systemd): such calls go to the real systemctl.
real_systemctl=$(command -v systemctl || true)
mkdir -p "$work/bin"
for tool in systemctl deb-systemd-invoke; do
    cat >"$work/bin/$tool" <<STANDIN
#!/bin/sh
case "\$*" in
--root=*) [ "$tool" = systemctl ] && [ -n "$real_systemctl" ] && exec "$real_systemctl" "\$@" ;;
esac
echo "$tool \$*" >>"$work/calls"
[ "\$1" != is-enabled ] || echo enabled
exit 0
STANDIN
    chmod 0755 "$work/bin/$tool"
done
export PATH=$work/bin:$PATH

# Runs a dpkg step; with "systemd" first, as if systemd ran. Fails unless the
# stand-ins were called exactly as listed (one call a line; none by default).
step() {
    local systemd=no
    if [ "$1" = systemd ]; then
        systemd=yes
        shift
    fi
    local expected=$1
    shift
    : >"$work/calls"
    if [ $systemd = yes ] && [ ! -d "$marker" ]; then
        mkdir -p "$marker"
        made_marker=yes
    fi
    echo "\$ $* (systemd running: $systemd)"
    "$@" >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "$* failed"; }
    if [ -n "$made_marker" ]; then
        rmdir "$marker"
        made_marker=
    fi
    [ "$(cat "$work/calls")" = "$expected" ] || {
        echo "--- calls:"
        cat "$work/calls"
        fail "$*: expected the calls: ${expected:-none}"
    }
}

installed_version() {
    dpkg-query -W -f='${Status} ${Version}' morvane 2>/dev/null || true
}

expect_nothing_left() {
    [ ! -e "$directory" ] || fail "$directory is still there: $(ls -A "$directory")"
    for path in "$unit" "$local_unit" "$wants_link"; do
        [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is still there"
    done
    ! ls /var/lib/systemd/deb-systemd-helper-enabled 2>/dev/null | grep -q Morvane || fail "deb-systemd-helper still keeps Morvane's state"
    ! dpkg-query -W morvane >/dev/null 2>&1 || fail "dpkg still knows morvane: $(installed_version)"
}

echo "== purge of an earlier install"
dpkg -P morvane >/dev/null 2>&1 || true
if [ -e "$local_unit" ] || [ -e "$directory" ]; then
    fail "$local_unit or $directory is there without the package: remove it first"
fi
expect_nothing_left

echo "== dpkg-deb -c and -I"
listing=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')
for entry in "-rwxr-xr-x root/root ./opt/morvane/morvane" \
    "-rw-r--r-- root/root ./lib/systemd/system/Morvane.service" \
    "-rw-r--r-- root/root ./usr/share/doc/morvane/examples/morvane.ini" \
    "-rw-r--r-- root/root ./usr/share/doc/morvane/changelog.gz" \
    "-rw-r--r-- root/root ./usr/share/doc/morvane/copyright" \
    "-rw-r--r-- root/root ./usr/share/lintian/overrides/morvane"; do
    grep -qxF -- "$entry" <<<"$listing" || { echo "$listing"; fail "the package lacks $entry"; }
done
! grep -q 'morvane\.ini$' <<<"$(grep -v examples <<<"$listing")" || fail "the package ships a schedule of its own"
info=$(dpkg-deb -I "$deb")
for field in "Package: morvane" "Version: 1.0.0" "Architecture: amd64"; do
    grep -qxF " $field" <<<"$info" || { echo "$info"; fail "control lacks $field"; }
done
for script in postinst prerm postrm; do
    grep -qE "^ +[0-9]+ bytes, +[0-9]+ lines +\* +$script " <<<"$info" || fail "no executable $script"
done
[ "$(dpkg-deb -f "$next_deb" Version)" = 1.0.1 ] || fail "the newer package is not 1.0.1"

echo "== lintian"
# Its overridden tags shown with the reason (a run that shows them fails on them).
lintian --display-info --show-overrides "$deb" 2>/dev/null || true
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || { cat "$work/lintian.txt"; fail "lintian reports an error"; }

echo "== the package's unit is the one install --start auto writes"
mkdir -p "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
mkdir "$directory"
cp "$work/unpacked/opt/morvane/morvane" "$directory/morvane"
"$directory/morvane" install --start auto >"$work/out.txt" || { cat "$work/out.txt"; fail "install --start auto failed"; }
cmp "$local_unit" "$work/unpacked/lib/systemd/system/Morvane.service" || fail "the units differ"
# A service ended by a fault comes back after a minute; one that exits with a status stays stopped.
for line in Restart=on-abnormal RestartSec=60; do
    grep -qxF "$line" "$local_unit" || { cat "$local_unit"; fail "the unit lacks $line"; }
done
[ "$(readlink "$wants_link")" = "$local_unit" ] || fail "install --start auto did not enable the unit"
"$directory/morvane" remove >"$work/out.txt" || { cat "$work/out.txt"; fail "remove failed"; }
rm -rf "$directory"
expect_nothing_left

echo "== dpkg -i where systemd does not run: enabled, no systemctl, the example as the schedule"
step "" dpkg -i "$deb"
[ "$(installed_version)" = "install ok installed 1.0.0" ] || fail "not installed: $(installed_version)"
[ "$(readlink "$wants_link")" = "$unit" ] || fail "no enable link $wants_link -> $unit: $(readlink "$wants_link")"
cmp -s "$directory/morvane.ini" "$work/unpacked/usr/share/doc/morvane/examples/morvane.ini" || fail "the schedule is not the example"
[ "$(stat -c %a "$directory/morvane.ini")" = 644 ] || fail "the schedule's mode is $(stat -c %a "$directory/morvane.ini")"
"$directory/morvane" check >"$work/check.txt" || { cat "$work/check.txt"; fail "check of the installed schedule failed"; }
expect_in "$work/check.txt" "Errors [0] warnings [0]"

echo "== install and remove leave the package's unit to the package"
status=0
"$directory/morvane" install --start auto >"$work/out.txt" || status=$?
cat "$work/out.txt"
[ $status = 1 ] || fail "install over the package's unit exited $status"
expect_in "$work/out.txt" "CreateService failed - A package installed the service's unit in /lib/systemd/system; a unit in /etc/systemd/system would hide it."
[ ! -e "$local_unit" ] || fail "install wrote $local_unit"
status=0
"$directory/morvane" remove >"$work/out.txt" || status=$?
cat "$work/out.txt"
[ $status = 1 ] || fail "remove of the package's unit exited $status"
expect_in "$work/out.txt" "OpenService failed - The service's unit belongs to a package (in /lib/systemd/system): remove the package instead"
[ -f "$unit" ] || fail "remove deleted the package's unit"

echo "== upgrade where systemd runs: restarted, the edited schedule kept"
printf 'unit=60\n' >>"$directory/morvane.ini"
cp "$directory/morvane.ini" "$work/edited.ini"
step systemd "systemctl --system daemon-reload
deb-systemd-invoke restart Morvane.service" dpkg -i "$next_deb"
[ "$(installed_version)" = "install ok installed 1.0.1" ] || fail "not upgraded: $(installed_version)"
cmp -s "$directory/morvane.ini" "$work/edited.ini" || fail "the upgrade changed the edited schedule"
[ "$(readlink "$wants_link")" = "$unit" ] || fail "the upgrade lost the enable link"

echo "== dpkg -r where systemd runs: stopped first; the schedule stays"
printf 'a log line\n' >"$directory/morvane.log"
printf 'an older log line\n' >"$directory/morvane.log.1"
printf 'state\n' >"$directory/morvane.state"
printf 'state, half written\n' >"$directory/morvane.state.tmp"
: >"$directory/morvane.state.lock"
printf 'morvane_tasks 1\n' >"$directory/morvane.prom"
printf 'morvane_tasks\n' >"$directory/morvane.prom.tmp"
# The last reload is deb-systemd-helper's own, after it masks the removed unit.
step systemd "deb-systemd-invoke stop Morvane.service
systemctl --system daemon-reload
systemctl daemon-reload" dpkg -r morvane
[ ! -e "$directory/morvane" ] || fail "dpkg -r left the program"
[ ! -e "$unit" ] || fail "dpkg -r left the unit"
cmp -s "$directory/morvane.ini" "$work/edited.ini" || fail "dpkg -r removed or changed the schedule"

echo "== dpkg -P leaves nothing"
step "" dpkg -P morvane
expect_nothing_left

echo "== dpkg -i where systemd runs: started; dpkg -P of the running service"
step systemd "systemctl --system daemon-reload
deb-systemd-invoke start Morvane.service" dpkg -i "$deb"
[ -f "$directory/morvane.ini" ] || fail "no schedule after a fresh install"
# deb-systemd-helper reloads after each of mask (removal), purge and unmask (purge).
step systemd "deb-systemd-invoke stop Morvane.service
systemctl --system daemon-reload
systemctl daemon-reload
systemctl daemon-reload
systemctl daemon-reload" dpkg -P morvane
expect_nothing_left

echo "PASS: the Debian package: contents, lintian, unit, install, upgrade, remove and purge"

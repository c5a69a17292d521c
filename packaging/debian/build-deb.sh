#!/usr/bin/env bash
# Builds the Debian package of the Linux program with dpkg-deb:
#   build-deb.sh OUTPUT VERSION PROGRAM UNIT_TEXT EXAMPLE
# PROGRAM is the built program, UNIT_TEXT the tool that prints the unit that
# `install --start auto` writes, EXAMPLE the example schedule.
set -euo pipefail
output=$1
version=$2
program=$3
unit_text=$4
example=$5
here=$(cd "$(dirname "$0")" && pwd)
umask 022

stage=$output.stage
rm -rf "$stage" "$output"
mkdir -p "$stage/DEBIAN" "$stage/opt/morvane" "$stage/lib/systemd/system" \
    "$stage/usr/share/doc/morvane/examples" "$stage/usr/share/lintian/overrides"

# The program, stripped as Debian ships programs; it reads its schedule beside itself.
install -m 0755 "$program" "$stage/opt/morvane/morvane"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$stage/opt/morvane/morvane"
"$unit_text" /opt/morvane/morvane >"$stage/lib/systemd/system/Morvane.service"
chmod 0644 "$stage/lib/systemd/system/Morvane.service"
install -m 0644 "$example" "$stage/usr/share/doc/morvane/examples/morvane.ini"
install -m 0644 "$here/copyright" "$stage/usr/share/doc/morvane/copyright"
# A native package (no Debian revision) keeps its changelog as changelog.gz.
sed "1s/(1\.0\.0)/($version)/" "$here/changelog" | gzip -9n >"$stage/usr/share/doc/morvane/changelog.gz"
install -m 0644 "$here/lintian-overrides" "$stage/usr/share/lintian/overrides/morvane"

# libstdc++ and libgcc are linked in; the C library is the one dependency, at the
# newest symbol version the program uses.
glibc=$(objdump -T "$stage/opt/morvane/morvane" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)
installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f 1)
sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$installed_size/" -e "s/@DEPENDS@/libc6 (>= $glibc)/" \
    "$here/control.in" >"$stage/DEBIAN/control"
for script in postinst prerm postrm; do
    install -m 0755 "$here/$script" "$stage/DEBIAN/$script"
done
(cd "$stage" && find opt lib usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$stage" "$output" >/dev/null
rm -rf "$stage"

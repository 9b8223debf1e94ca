#!/usr/bin/env bash
# installed_size.sh PACKAGE.deb: rewrites the package with the Installed-Size
# that dpkg-gencontrol computes: a regular file counts its size in KiB rounded
# up, every other entry (directory, link) one KiB.
set -euo pipefail
deb="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -R "$deb" "$work/root"
size="$(cd "$work/root" && find . -path ./DEBIAN -prune -o ! -path . -printf '%y %s\n' |
  awk '$1 == "f" { kib += int(($2 + 1023) / 1024); next } { kib += 1 } END { print kib + 0 }')"
sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$work/root/DEBIAN/control"
dpkg-deb --root-owner-group -Zxz -b "$work/root" "$work/new.deb" >/dev/null
mv "$work/new.deb" "$deb"

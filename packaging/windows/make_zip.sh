#!/usr/bin/env bash
# make_zip.sh BUILD_DIR OUT_DIR: the Windows download, made from a Windows
# build: dozurazi-<version>-windows-x86_64.zip holding dozurazi.exe,
# vexlarai.exe, the README, the PowerShell completion script and the licence
# notices of what the program links in, then SHA256SUMS beside it and the
# winget and scoop manifests filled in with the version and the checksum.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "$1" && pwd)"
out="$2"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

# The version the program itself reports, as "dozurazi version X (commit: Y)".
version_line="$(WINEDEBUG=-all wine "$build/src/dozurazi.exe" version </dev/null 2>/dev/null | tr -d '\r')"
version="${version_line#dozurazi version }"
version="${version%% *}"
[ -n "$version" ] || { echo "make_zip: no version from dozurazi.exe" >&2; exit 1; }

name="dozurazi-$version-windows-x86_64"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name/licenses"
cp "$build/src/dozurazi.exe" "$build/src/vexlarai.exe" "$stage/$name/"
cp "$root/README.md" "$root/docs/windows.md" "$stage/$name/"
cp "$root/packaging/deb/copyright" "$stage/$name/licenses/dozurazi.txt"
WINEDEBUG=-all wine "$build/src/dozurazi.exe" completion powershell </dev/null 2>/dev/null |
  tr -d '\r' >"$stage/$name/dozurazi-completion.ps1"
[ -s "$stage/$name/dozurazi-completion.ps1" ] || { echo "make_zip: no completion script" >&2; exit 1; }
# Linked into the program: the libraries built from Debian's sources, the
# header-only ones, and the MinGW-w64 runtime (libstdc++, libgcc, winpthreads).
for package in libyaml-cpp-dev libutf8proc-dev libmd4c-dev libfmt-dev nlohmann-json3-dev \
  gcc-mingw-w64-base mingw-w64-common; do
  cp "/usr/share/doc/$package/copyright" "$stage/$name/licenses/$package.txt"
done

rm -f "$out/$name.zip"
(cd "$stage" && cmake -E tar cf "$out/$name.zip" --format=zip "$name")
sum="$(cd "$out" && sha256sum "$name.zip")"
echo "$sum" >"$out/SHA256SUMS"
hash="${sum%% *}"

# The manifests carry the release address as a placeholder until the
# download is published.
for template in "$root"/packaging/windows/*.in; do
  target="$out/$(basename "${template%.in}")"
  sed -e "s/@VERSION@/$version/g" -e "s/@SHA256@/$hash/g" -e "s/@SHA256_UPPER@/${hash^^}/g" \
    "$template" >"$target"
done
echo "$out/$name.zip"

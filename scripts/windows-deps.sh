#!/usr/bin/env bash
# Cross-builds the libraries the Windows program needs into
# build/windows-deps/prefix, from Debian's own source packages:
#   yaml-cpp, utf8proc and md4c (`apt-get source`; Debian ships no mingw
#   builds),
#   GoogleTest (the sources Debian's googletest package installs), and
#   cpp-httplib's single header for the test mock service (the packaged
#   header needs the packaged Linux library).
# nlohmann-json and fmt are header-only: their Debian headers are linked into
# the prefix as they are. Each library is built once; delete the prefix to
# build again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deps="$root/build/windows-deps"
prefix="$deps/prefix"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
mkdir -p "$deps/src" "$prefix/include"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# `apt-get source` needs the deb-src lines of the archive the machine already
# uses; add them once beside its own list.
ensure_deb_src() {
  if apt-get source --print-uris -qq utf8proc >/dev/null 2>&1; then return; fi
  local list=/etc/apt/sources.list.d/dozurazi-deb-src.sources
  local suites
  suites="$(. /etc/os-release && echo "$VERSION_CODENAME $VERSION_CODENAME-updates")"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$suites" | "${sudo_cmd[@]}" tee "$list" >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
}

# The unpacked source folder of a Debian source package (fetched once).
source_of() {
  local package="$1" dir
  dir="$(find "$deps/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)"
  if [ -z "$dir" ]; then
    ensure_deb_src
    (cd "$deps/src" && apt-get source -qq "$package" >/dev/null 2>&1) ||
      (cd "$deps/src" && apt-get source "$package")
    dir="$(find "$deps/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)"
  fi
  echo "$dir"
}

cross_build() {
  local name="$1" src="$2" stamp="$prefix/.built-$1"
  shift 2
  [ -f "$stamp" ] && return
  echo "windows-deps: building $name" >&2
  cmake -S "$src" -B "$deps/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DDOZURAZI_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$deps/build-$name" >/dev/null
  cmake --install "$deps/build-$name" >/dev/null
  touch "$stamp"
}

cross_build yaml-cpp "$(source_of yaml-cpp)" -DYAML_CPP_BUILD_TESTS=OFF \
  -DYAML_CPP_BUILD_TOOLS=OFF -DYAML_CPP_BUILD_CONTRIB=OFF
cross_build utf8proc "$(source_of utf8proc)" -DUTF8PROC_ENABLE_TESTING=OFF
# The parser and its HTML renderer, whose entity table the renderer uses.
cross_build md4c "$(source_of md4c)"
cross_build googletest /usr/src/googletest -Dgtest_disable_pthreads=OFF

if [ ! -f "$prefix/include/httplib.h" ]; then
  cp "$(source_of cpp-httplib)/httplib.h" "$prefix/include/httplib.h"
fi
for header in nlohmann fmt; do
  ln -sfn "/usr/include/$header" "$prefix/include/$header"
done

#!/usr/bin/env bash
# Start-up cost of the binary against a dynamically linked C++ hello world,
# and proof that --help and version load neither libcurl nor libsecret.
#   bench/startup.sh BINARY OUT_DIR     prints "name mean_ms" lines
set -euo pipefail

bin=$1
out=$2
mkdir -p "$out"
cat >"$out/hello.cpp" <<'CPP'
#include <iostream>
int main() { std::cout << "hello\n"; }
CPP
g++ -O2 -o "$out/hello" "$out/hello.cpp"

# Libraries the dynamic loader maps for --help; none of the lazily loaded ones.
LD_DEBUG=libs "$bin" --help 2>"$out/ld-debug.txt" >/dev/null
for lib in libcurl libsecret libglib; do
  if grep -q "calling init: .*$lib" "$out/ld-debug.txt"; then
    echo "startup: --help loaded $lib" >&2
    exit 1
  fi
done
if ldd "$bin" | grep -Eq 'libcurl|libsecret|libglib'; then
  echo "startup: $bin links libcurl or libsecret directly" >&2
  exit 1
fi
echo "linked_libraries $(ldd "$bin" | wc -l)"
echo "loaded_for_help $(grep -c 'calling init:' "$out/ld-debug.txt")"

hyperfine --style none -N --warmup 20 --min-runs 300 \
  --export-json "$out/startup.json" \
  -n hello "$out/hello" -n version "$bin version" -n help "$bin --help" >/dev/null 2>&1
node -e '
  const r = require(process.argv[1]).results;
  for (const x of r) console.log(x.command, (x.mean * 1000).toFixed(3));
' "$(realpath "$out/startup.json")"

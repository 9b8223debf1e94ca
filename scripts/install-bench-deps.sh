#!/usr/bin/env bash
# What the benchmark script needs beyond the build: the bench set (Google
# Benchmark, hyperfine for whole-process timings) and the Node reference
# implementations in bench/peers/node_modules.
# Not part of CI or the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh build test bench
missing=()
# Some Node packagings carry npm inside; ask for Debian's only when it is absent.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ! -d bench/peers/node_modules/marked-terminal ]; then
  (cd bench/peers && env -u NODE_EXTRA_CA_CERTS npm install --no-audit --no-fund --silent)
fi

#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   scripts/test.sh                 the ordinary build in build/
#   BUILD_DIR=build-asan SANITIZE=address,undefined scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build_dir=${BUILD_DIR:-build}
cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo})
if [ -n "${SANITIZE:-}" ]; then
  cmake_args+=(-DDOZURAZI_SANITIZE="$SANITIZE" -DDOZURAZI_BENCH=OFF)
fi
cmake -S . -B "$build_dir" "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir"

# The keyring tests need a Secret Service: run everything inside a private
# D-Bus session with an unlocked keyring.
./scripts/with-keyring.sh ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" \
  ${CTEST_ARGS:-}

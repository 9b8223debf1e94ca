#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test, with the
# flags of one CMake preset (CMakePresets.json).
#   scripts/test.sh            the development build in build/
#   scripts/test.sh ci         warnings as errors, in build-ci/
#   scripts/test.sh asan       under ASan+UBSan, in build-asan/
#   CTEST_ARGS="-R Parser"     extra ctest arguments
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-default}
./scripts/install-deps.sh build test

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

# The keyring tests need a Secret Service: run everything inside a private
# D-Bus session with an unlocked keyring.
# shellcheck disable=SC2086  # CTEST_ARGS is a list of words
./scripts/with-keyring.sh ctest --preset "$preset" -j "$(nproc)" ${CTEST_ARGS:-}

#!/usr/bin/env bash
# The Windows x86-64 program: installs the cross compiler and Wine, cross-builds
# the libraries (scripts/windows-deps.sh), builds dozurazi.exe and the Windows
# test programs (the `windows` preset, in build-windows/), and runs them under
# Wine: the unit tests through CTest, then the program itself against the
# mock service (tests/windows/e2e_wine.sh), which runs natively here.
#   scripts/windows.sh           everything
#   scripts/windows.sh build     only build dozurazi.exe
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh build test windows
./scripts/windows-deps.sh

cmake --preset windows >/dev/null
cmake --build --preset windows
if [ "${1:-}" = build ]; then
  ls -l build-windows/src/dozurazi.exe
  exit 0
fi

# One Wine prefix of the build's own, never the user's ~/.wine, and one
# wineserver kept alive for all the runs: starting Wine per test costs
# seconds otherwise.
export WINEPREFIX="$PWD/build-windows/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
mkdir -p "$WINEPREFIX"
# The server first, so the prefix's set-up and every run share it; one that
# is already running for this prefix (it refuses a second) serves as well.
wineserver -p 600 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot --init >/dev/null 2>&1 || true

ctest --preset windows

# What a console shows needs a console, which Wine makes for a program
# started from a terminal: the console-output test runs again inside one
# (`script`), and must run there, not skip.
report="$PWD/build-windows/console-output.xml"
rm -f "$report"
script -qec "wine build-windows/tests/windows/windows_cli_tests.exe \
  --gtest_filter='ConsoleOutputWindowsTest.*' --gtest_output=xml:Z:$report" /dev/null >/dev/null
grep -q 'failures="0"' "$report" && grep -q 'skipped="0"' "$report" && grep -q 'tests="1"' "$report" ||
  { echo "console output test failed under a Wine console:"; cat "$report"; exit 1; }

# The mock service is the Linux one, from the ci build when it is configured
# (in CI it is already built), else from the development build.
mock_preset=default
if [ -f build-ci/build.ninja ]; then mock_preset=ci; fi
cmake --preset "$mock_preset" >/dev/null
cmake --build --preset "$mock_preset" --target dozurazi-mock-service >/dev/null
mock_build=build
if [ "$mock_preset" = ci ]; then mock_build=build-ci; fi
# The download: the zip, SHA256SUMS and the winget and scoop manifests, in
# build-windows/dist; the end-to-end test runs the program unpacked from it.
zip="$(packaging/windows/make_zip.sh build-windows build-windows/dist | tail -n 1)"
tests/windows/e2e_wine.sh build-windows "$mock_build/tools/mock-service/dozurazi-mock-service" "$zip"

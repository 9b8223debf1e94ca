#!/usr/bin/env bash
# clang-tidy (16, with .clang-tidy's checks) over every source in src/, using
# the compile commands of the `ci` preset's g++ build: configuring it is
# enough, so CI checks the very commands it has just built with, and a
# developer's tidy run needs no build of its own.
#   scripts/tidy.sh [path-regex]     e.g. scripts/tidy.sh 'src/core/'
#   TIDY_FIX_NAMES=1 scripts/tidy.sh renames what breaks the naming rule, in
#                                    src/ and its headers (then build: tests
#                                    that call a renamed function need the
#                                    same rename, and a lambda renamed in a
#                                    capture list may lose its `&`)
# The generated option tables (src/policy/programs/generated/, most of a
# megabyte) are data written by a program, not code written by hand: they
# are left out.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-ci  # the `ci` preset's, for compile_commands.json
filter=${1:-'^(?!.*/generated/).*/src/'}
./scripts/install-deps.sh build lint
cmake --preset ci >/dev/null

# libstdc++ 12 offers <expected> only when the compiler claims C++20 concepts
# in full, which clang 16 implements but does not report (see CMakeLists.txt);
# clang 16 knows C++23 by its older name only.
extra=(-extra-arg=-std=c++2b -extra-arg=-U__cpp_concepts -extra-arg=-D__cpp_concepts=202002L
       -extra-arg=-Wno-builtin-macro-redefined -extra-arg=-Wno-unknown-warning-option)
if [ -n "${TIDY_FIX_NAMES:-}" ]; then
  extra+=(-fix -checks=-*,readability-identifier-naming)
fi
run-clang-tidy-16 -quiet -p "$build_dir" -j "$(nproc)" "${extra[@]}" "$filter" \
  >"$build_dir/tidy.log" 2>&1 || status=$?
# Keep the findings, drop the progress lines.
grep -E '(warning|error):' "$build_dir/tidy.log" | sort -u || true
if [ "${status:-0}" -ne 0 ]; then
  echo "tidy: findings above (full log: $build_dir/tidy.log)" >&2
  exit 1
fi
echo "tidy: clean"

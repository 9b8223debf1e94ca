#!/usr/bin/env bash
# Builds the libFuzzer targets (clang 16, ASan+UBSan) and runs every one of
# them at the same time for the given number of seconds, each seeded with its
# kept corpus in fuzz/corpus/<target>/.
#   scripts/fuzz.sh [seconds-per-target] [target...]
# New inputs go to a working corpus in the build folder, so the kept corpus
# changes only when someone copies an input over on purpose (a crash once
# fixed, or a seed worth replaying in the ordinary tests). A crash, a leak or
# an input slower than FUZZ_INPUT_TIMEOUT seconds fails the run; its input is
# left in <build>/fuzz-artifacts/<target>/.
#   FUZZ_FORK    worker processes per target (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build_dir=build-fuzz  # the `fuzz` preset's
fork=${FUZZ_FORK:-1}
input_timeout=${FUZZ_INPUT_TIMEOUT:-10}

./scripts/install-deps.sh build fuzz
cmake --preset fuzz >/dev/null

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
cmake --build --preset fuzz --target "${targets[@]}"

logs="$build_dir/fuzz-logs"
mkdir -p "$logs"
pids=()
for t in "${targets[@]}"; do
  name=${t%_fuzz}
  work="$build_dir/fuzz-corpus/$name"
  artifacts="$build_dir/fuzz-artifacts/$name"
  mkdir -p "$work" "$artifacts" "fuzz/corpus/$name"
  args=(-max_total_time="$seconds" -timeout="$input_timeout" -rss_limit_mb=2048
        -print_final_stats=1 -artifact_prefix="$artifacts/")
  if [ "$fork" -gt 1 ]; then args+=(-fork="$fork" -ignore_crashes=0); fi
  "$build_dir/fuzz/$t" "${args[@]}" "$work" "fuzz/corpus/$name" >"$logs/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
printf '%-14s %-6s %14s %8s\n' target result executions corpus
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  name=${t%_fuzz}
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; failed=1; fi
  runs=$(grep -ho 'stat::number_of_executed_units: *[0-9]*' "$logs/$name.log" |
    awk '{s += $2} END {print s + 0}' || true)
  if [ "$runs" = 0 ]; then
    # With -fork the workers' totals are only in the progress lines.
    runs=$({ grep -o '^#[0-9]*' "$logs/$name.log" || true; } | tail -1 | tr -d '#')
  fi
  files=$(find "$build_dir/fuzz-corpus/$name" -type f | wc -l)
  printf '%-14s %-6s %14s %8s\n' "$name" "$result" "${runs:-?}" "$files"
  if [ "$result" = FAILED ]; then
    echo "--- $logs/$name.log (last lines)" >&2
    tail -40 "$logs/$name.log" >&2
  fi
done
exit "$failed"

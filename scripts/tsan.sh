#!/usr/bin/env bash
# Runs the tests whose code uses threads under ThreadSanitizer: contexts, the
# stream reader, the executor's runner and parallel
# probes, and the terminal program loop.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-tsan  # the `tsan` preset's
# Binaries with threaded code, each with the suites to run ('*' for all).
binaries=(
  "core/core_tests:Context*:RunProcess*"
  "client/client_stream_tests:*"
  # The request tests hold the mock service to 300 ms limits that TSan's
  # slowdown breaks; the stream tests keep the reader thread covered.
  "client/client_service_tests:StreamChatTest*:-StreamChatTest.StallPastTheTurnDeadline"
  "executor/executor_tests:ExecutorTest*"
  "tool_context/tool_context_tests:ToolContextTest*:ToolContextCacheTest*"
  # The one-shot turn taking items while the queue is filled.
  "cli/cli_ask_tests:AskTurnWritesTest*"
  "tui/runtime/tui_runtime_test:*"
  "cli/cli_tests:ThinkingSpinner*"
)

./scripts/install-deps.sh build test
cmake --preset tsan >/dev/null
targets=()
for entry in "${binaries[@]}"; do
  path=${entry%%:*}
  targets+=("$(basename "$path")")
done
cmake --build --preset tsan --target "${targets[@]}"

# Every report fails the run; the second stack of a lock-order report helps.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
failed=0
logs="$build_dir/tsan-logs"
mkdir -p "$logs"
pids=()
names=()
for entry in "${binaries[@]}"; do
  path=${entry%%:*}
  filter=${entry#*:}
  name=$(basename "$path")
  names+=("$name")
  "$build_dir/tests/$path" --gtest_filter="$filter" --gtest_brief=1 >"$logs/$name.log" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "tsan ${names[$i]}: $(grep -E '^\[  PASSED  \]' "$logs/${names[$i]}.log" | head -1)"
  else
    failed=1
    echo "tsan ${names[$i]}: FAILED (log: $logs/${names[$i]}.log)" >&2
    tail -60 "$logs/${names[$i]}.log" >&2
  fi
done
exit "$failed"

#!/usr/bin/env bash
# Runs every benchmark and its peer on this machine and prints one table of
# ratios (docs/performance.md explains each row). Not part of CI or the tests.
#   scripts/bench.sh           the Release build of the `bench` preset, in build-bench/
# Run it on a quiet machine: every ratio comes from one run here.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-bench-deps.sh
build_dir=build-bench
out="$build_dir/bench-results"
mkdir -p "$out"
cmake --preset bench >/dev/null
cmake --build --preset bench --target dozurazi sse_bench render_bench executor_bench tui_bench \
  ask_e2e_bench executor_flood_bench tool_context_bench chat_burst_bench chat_pty_bench sse_reader sandbox_bench \
  dozurazi-mock-service >/dev/null

node bench/peers/inputs.mjs "$out/inputs"
# Node's own CA list is not wanted here, and it slows its start.
peer() { env -u NODE_EXTRA_CA_CERTS node "bench/peers/$1" "${@:2}"; }

echo "start-up..." >&2
bench/startup.sh "$build_dir/src/dozurazi" "$out/startup" 2>"$out/startup.err" >"$out/startup.txt"
echo "event stream..." >&2
"$build_dir/bench/sse_bench" --benchmark_format=json >"$out/sse.json" 2>/dev/null
peer sse_peer.mjs "$out/inputs/sse-1m.txt" 2>"$out/node-sse.txt"
peer sse_peer.mjs "$out/inputs/sse-1m.txt" write 2>"$out/node-sse-write.txt" | cat >/dev/null
"$build_dir/bench/ask_e2e_bench" --benchmark_format=json >"$out/ask.json" 2>/dev/null || true
echo "chat ask side by side..." >&2
bench/ask_side_by_side.sh "$build_dir" "$out/ask-side" >"$out/ask-side-by-side.txt"
"$build_dir/bench/tool_context_bench" --benchmark_format=json >"$out/tool-context.json" 2>/dev/null
echo "markdown..." >&2
"$build_dir/bench/render_bench" --benchmark_format=json >"$out/render.json" 2>/dev/null
peer markdown_peer.mjs "$out/inputs/reply-200k.md" 2>"$out/node-md-200k.txt"
peer markdown_peer.mjs "$out/inputs/reply-20k.md" 2>"$out/node-md-20k.txt"
echo "executor..." >&2
"$build_dir/bench/executor_bench" --benchmark_format=json >"$out/executor.json" 2>/dev/null
"$build_dir/bench/sandbox_bench" --benchmark_format=json >"$out/sandbox.json" 2>/dev/null
"$build_dir/bench/executor_flood_bench" >"$out/executor-flood.txt" 2>/dev/null
echo "runtime..." >&2
"$build_dir/bench/tui_bench" --benchmark_format=json >"$out/tui.json" 2>/dev/null
echo "chat..." >&2
"$build_dir/bench/chat_burst_bench" >"$out/chat-burst.txt" 2>"$out/chat-burst.err" || true
"$build_dir/bench/chat_pty_bench" "$build_dir/src/dozurazi" >"$out/chat-pty.txt" \
  2>"$out/chat-pty.err" || true

node bench/peers/table.mjs "$out"

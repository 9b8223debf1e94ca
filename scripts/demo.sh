#!/usr/bin/env bash
# Builds the program and shows it against the local mock service: streamed
# tokens, a local command run under the safety policy and a rendered Markdown
# reply with a table. Uses a throwaway HOME and never touches the real keyring.
#   scripts/demo.sh          asks one question (-p) and prints the answer
#   scripts/demo.sh chat     opens the full-screen chat; every question you
#                            type gets the scripted reply
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-ask}
case "$mode" in
  ask) ;;
  chat)
    if [ ! -t 0 ] || [ ! -t 1 ]; then
      echo "demo: the full-screen chat needs a terminal on stdin and stdout" >&2
      exit 1
    fi ;;
  *) echo "usage: scripts/demo.sh [chat]" >&2; exit 2 ;;
esac
./scripts/install-deps.sh build test
build=build  # the `default` preset's
cmake --preset default >/dev/null
cmake --build --preset default --target dozurazi dozurazi-mock-service >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/dozurazi-demo.XXXXXX")
mock_pid=""
cleanup() {
  if [ -n "$mock_pid" ]; then
    kill "$mock_pid" 2>/dev/null || true
    wait "$mock_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$build/tools/mock-service/dozurazi-mock-service" --host 127.0.0.1 \
  --scenario scripts/demo-scenario.json >"$work/port" &
mock_pid=$!
for _ in $(seq 1 100); do
  [ -s "$work/port" ] && break
  kill -0 "$mock_pid" 2>/dev/null || { echo "demo: the mock service did not start" >&2; exit 1; }
  sleep 0.05
done
port=$(head -n 1 "$work/port")
[ -n "$port" ] || { echo "demo: the mock service did not report its port" >&2; exit 1; }

# A private HOME and an unreachable keyring: the login lands in a file there.
export HOME="$work/home"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
export VEXLAR_ENDPOINT="http://127.0.0.1:$port"
mkdir -p "$HOME"
dozurazi="$build/src/dozurazi"

echo "\$ dozurazi auth login --token vxl_demo-account_demo-key" >&2
"$dozurazi" auth login --token "vxl_demo-account_demo-key" </dev/null >&2
echo >&2
if [ "$mode" = chat ]; then
  echo "\$ dozurazi chat start" >&2
  echo "(ask anything, e.g. \"what changed lately?\"; Enter sends, Esc leaves)" >&2
  sleep 1
  "$dozurazi" chat start
  exit 0
fi
echo "\$ dozurazi -p \"what changed in this repository lately?\"" >&2
"$dozurazi" -p "what changed in this repository lately?" </dev/null

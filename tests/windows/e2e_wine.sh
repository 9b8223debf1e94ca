#!/usr/bin/env bash
# The Windows program under Wine, as a user runs it, against the mock service
# running natively on loopback: version, help, login (stored in the Credential
# Manager and read back), a one-shot ask with a streamed reply and a local
# command round trip, doctor, logout.
#   tests/windows/e2e_wine.sh BUILD_DIR MOCK_SERVICE [ZIP]
# With ZIP (the download), the program is the dozurazi.exe unpacked from it,
# as a user gets it. Uses the WINEPREFIX and wineserver of the caller
# (scripts/windows.sh).
set -euo pipefail
build=$(cd "$1" && pwd)
mock=$2
here=$(cd "$(dirname "$0")" && pwd)
exe="$build/src/dozurazi.exe"
export WINEDEBUG=-all

work=$(mktemp -d "${TMPDIR:-/tmp}/dozurazi-wine-e2e.XXXXXX")
mock_pid=""
cleanup() {
  if [ -n "$mock_pid" ]; then kill "$mock_pid" 2>/dev/null || true; wait "$mock_pid" 2>/dev/null || true; fi
  if [ -n "${KEEP_WORK:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
if [ -n "${3:-}" ]; then
  mkdir -p "$work/unpacked"
  zip_file="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
  (cd "$work/unpacked" && cmake -E tar xf "$zip_file")
  exe="$(find "$work/unpacked" -name dozurazi.exe | head -n 1)"
  [ -n "$exe" ] || { echo "FAIL: no dozurazi.exe in $3" >&2; exit 1; }
  for file in vexlarai.exe README.md dozurazi-completion.ps1 licenses/dozurazi.txt; do
    [ -e "$(dirname "$exe")/$file" ] || { echo "FAIL: $3 lacks $file" >&2; exit 1; }
  done
fi

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# run NAME ARGS...: runs the program, keeping stdout, stderr and the status.
run() {
  local name=$1; shift
  set +e
  wine "$exe" "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
  set -e
}
expect_status() { [ "$(cat "$work/$1.status")" = "$2" ] || fail "$1: status $(cat "$work/$1.status"), wanted $2; stderr: $(cat "$work/$1.err")"; }
expect_out() { grep -qF -- "$2" "$work/$1.out" || fail "$1: stdout lacks '$2': $(cat "$work/$1.out")"; }
# tool_output ID: the output the program posted for that tool call.
tool_output() {
  python3 - "$work/record.jsonl" "$1" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    r = json.loads(line)
    if r["path"] == "/cli/tool-result":
        body = json.loads(r["body"])
        if body.get("tool_call_id") == sys.argv[2]:
            print(body.get("result", ""))
            sys.exit(0)
sys.exit(1)
PY
}

"$mock" --host 127.0.0.1 --scenario "$here/e2e-scenario.json" --record "$work/record.jsonl" >"$work/port" &
mock_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(head -n 1 "$work/port")
endpoint="http://127.0.0.1:$port"
export VEXLAR_ENDPOINT="$endpoint"
# The fake kubectl.exe is the only tool on the program's search path.
WINEPATH="$(winepath -w "$build/tests/windows/tools")"
export WINEPATH

run version version
expect_status version 0
expect_out version "dozurazi version "

run help --help
expect_status help 0
expect_out help "Usage:"

run logout0 auth logout
run login auth login --token tok-wine-1
expect_status login 0
expect_out login "Validating token with $endpoint..."
run status auth status
expect_status status 0
expect_out status "Windows Credential Manager"
expect_out status "sre@example.com"

run ask -p "why are the pods slow?"
expect_status ask 0
expect_out ask "Checking the pods."
expect_out ask "pod is running"
tool_output c1 >"$work/c1.txt" || fail "ask: no tool result was posted"
grep -q 'web-1   1/1' "$work/c1.txt" || fail "ask: the tool result lacks the command's output: $(cat "$work/c1.txt")"
[ "$(grep '^\[' "$work/c1.txt" | tr -d '\r' | tr '\n' ' ')" = "[get] [pods] [-n] [prod] " ] ||
  fail "ask: the command's words did not arrive as sent: $(cat "$work/c1.txt")"

# The second turn asks for a command the policy refuses: the refusal goes
# back and the fake kubectl never runs.
run refused -p "clean up web-1"
expect_status refused 0
expect_out refused "Refused, as it should be."
tool_output c2 >"$work/c2.txt" || fail "refused: no tool result was posted"
grep -q "kubectl delete" "$work/c2.txt" || fail "refused: the refusal was not posted: $(cat "$work/c2.txt")"
if grep -q 'web-1   1/1' "$work/c2.txt"; then fail "refused: the refused command ran"; fi

run doctor doctor
expect_out doctor "windows/amd64"
expect_out doctor "kubectl"

run logout auth logout
expect_status logout 0
run status2 auth status
expect_out status2 "Not"

if [ "$failures" -ne 0 ]; then
  echo "windows end-to-end: $failures failure(s)" >&2
  exit 1
fi
echo "windows end-to-end: all passed"

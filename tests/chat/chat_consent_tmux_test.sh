#!/usr/bin/env bash
# The confirmation row in the real chat, in tmux against the mock service:
# with --local-commands ask the first command waits for y and runs, the
# second waits for n and is declined; the service gets the output of one and
# the decline of the other, and /commands lists both.
# Exit 77 (skipped) without tmux.
set -u
bin="$1"
mock_bin="$2"
# shellcheck source=chat_harness.sh
source "$(dirname "$0")/chat_harness.sh"

cat > "$work/scenario.json" <<'EOF2'
{"chat": [
  {"steps": [
   {"event": "connected", "data": {"thread_id": "T-5"}},
   {"event": "execute_local_tool",
    "data": {"tool_call_id": "c1", "command": "echo CONSENT-YES", "tool_type": "bash"}},
   {"wait_tool_result": "c1", "timeout_ms": 20000},
   {"event": "execute_local_tool",
    "data": {"tool_call_id": "c2", "command": "echo CONSENT-NO", "tool_type": "bash"}},
   {"wait_tool_result": "c2", "timeout_ms": 20000},
   {"event": "token", "data": {"content": "ALL-DONE"}},
   {"event": "done", "data": {}}]}]}
EOF2
start_mock "$work/scenario.json"
log_in "Acme"

t new-session -d -s chat -x 100 -y 30 \
  "$(env_of VEXLAR_ACCOUNT_UUID=acc-1) $bin chat start --local-commands ask; echo EXITED; sleep 30"
wait_for "Tab scroll"
t send-keys -t chat "check the pods" Enter

# --- the first command waits in the row above the input
wait_for "Run bash command?"
wait_for '\$ echo CONSENT-YES'
pane_text | grep -q "route bash · folder .* · sandbox none" || fail "the row lacks route, folder or sandbox"
grep -q '"path":"/cli/tool-result"' "$work/requests.jsonl" 2>/dev/null &&
  fail "a result was posted before the user answered"
t send-keys -t chat y

# --- the second one waits too, and n declines it
wait_for '\$ echo CONSENT-NO'
t send-keys -t chat n
wait_for "ALL-DONE"
pane_text | grep -q "Run bash command?" && fail "the row stayed after the answers"

results="$(grep '"path":"/cli/tool-result"' "$work/requests.jsonl")"
[ "$(printf '%s\n' "$results" | wc -l)" -eq 2 ] || fail "expected two results: $results"
printf '%s\n' "$results" | grep 'c1' | grep -q 'CONSENT-YES\\\\n' || fail "the first result lacks the output: $results"
printf '%s\n' "$results" | grep 'c2' | grep -q 'The user declined to run this command.' ||
  fail "the second result is not the decline: $results"
printf '%s\n' "$results" | grep 'c2' | grep -q 'CONSENT-NO\\\\n' && fail "the declined command ran"

# --- /commands lists both
t send-keys -t chat "/commands" Enter
wait_for "Local commands of this session"
pane_text | grep -q "echo CONSENT-NO.*refused, decided by user" || fail "/commands lacks the decline"
echo "PASS"

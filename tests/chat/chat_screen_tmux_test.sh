#!/usr/bin/env bash
# The chat's screen and process table as a user meets them, in tmux against
# the mock service: no terminal means no chat, the first question stays in
# view beside the link line, --entity sent, copying, the wheel, suspending,
# and no local command left behind after quitting. Exit 77 (skipped)
# without tmux.
set -u
bin="$1"
mock_bin="$2"
# shellcheck source=chat_harness.sh
source "$(dirname "$0")/chat_harness.sh"

# A stand-in kubectl that blocks on the one read the scenario asks for (the
# policy refuses every real way of blocking: fifos, devices, following).
cat > "$home/bin/kubectl" <<'STANDIN'
#!/bin/bash
[ "$*" = "get pods -n blocked-read" ] || exit 1
while :; do sleep 1; done
STANDIN
chmod +x "$home/bin/kubectl"
cat > "$work/scenario.json" <<EOF2
{"validate": {"tokens": {"vxl_e2e_token_abcdef": {"user_email": "dev@example.com",
   "account_uuid": "acc-1", "account_name": "Acme", "enabled_cli_tools": []}}},
 "chat": [
  {"steps": [
   {"event": "connected", "data": {"thread_id": "T-7", "chat_url": "https://app.example/t/T-7", "chat_title": "Disk"}},
   {"event": "token", "data": {"content": "Disks are **fine**."}},
   {"delay_ms": 1500},
   {"event": "done", "data": {}}]}]}
EOF2
cat > "$work/blocked.json" <<EOF2
{"validate": {"tokens": {"vxl_e2e_token_abcdef": {"user_email": "dev@example.com",
   "account_uuid": "acc-1", "account_name": "Acme", "enabled_cli_tools": []}}},
 "chat": [{"steps": [
   {"event": "execute_local_tool", "data": {"tool_call_id": "c9", "command": "kubectl get pods -n blocked-read", "tool_type": "kubectl", "description": "Blocked read"}},
   {"wait_tool_result": "c9", "timeout_ms": 60000},
   {"event": "done", "data": {}}]}]}
EOF2
start_mock "$work/scenario.json"
log_in "Acme"
run_chat="$(env_of VEXLAR_ACCOUNT_UUID=acc-1) $bin chat start --entity checkout-svc"
# An idle session keeps the server up between the chat sessions: a new
# session right after the server was killed can reach the dying one.
t new-session -d -s keep "sleep 300"
t set-option -g set-clipboard on
end_session() {
  t kill-session -t chat >/dev/null 2>&1
  for _ in $(seq 1 40); do
    t has-session -t chat 2>/dev/null || return 0
    sleep 0.05
  done
}

# --- no terminal: status 1 at once, a clear error, no screen bytes
eval "$run_chat" </dev/null >"$work/out" 2>"$work/err"
[ $? -eq 1 ] || fail "stdin not a terminal: status"
grep -q "needs a terminal" "$work/err" || fail "stdin not a terminal: $(cat "$work/err")"
grep -q $'\e' "$work/out" "$work/err" && fail "escape bytes were written without a terminal"
t new-session -d -s chat -x 100 -y 40 "echo hi | $run_chat; echo status=\$?; sleep 30"
wait_for "status=1"
pane_text | grep -q "needs a terminal" || fail "a pipe on stdin: no error shown"
end_session

# --- the first question stays in view while the reply streams beside the link
t new-session -d -s chat -x 100 -y 40 "$run_chat; echo EXITED; sleep 30"
wait_for "Tab scroll"
t send-keys -t chat "the first question" Enter
wait_for "View in browser: https://app.example/t/T-7"
wait_for "Disks are fine"
pane_text | grep -q "Processing" || fail "the turn ended too early to look"
pane_text | grep -q "You \[" || fail "the first label is cut while streaming"
pane_text | grep -q "the first question" || fail "the question is cut while streaming"
wait_for "Tab scroll"
pane_text | grep -q "You \[" || fail "the first label is cut after the turn"
grep '"path":"/cli/chat"' "$work/requests.jsonl" | grep -q 'entity_name\\":\\"checkout-svc' ||
  fail "--entity was not sent"

# --- copy: the raw Markdown through the terminal's clipboard sequence
t send-keys -t chat Tab
wait_for "SCROLL"
t send-keys -t chat y
wait_for "Sent 19 characters to the terminal.s clipboard"
[ "$(t show-buffer 2>/dev/null)" = "Disks are **fine**." ] || fail "clipboard holds: $(t show-buffer 2>&1)"
t send-keys -t chat Escape
wait_for "Tab scroll"

# --- the wheel scrolls the transcript and leaves the draft alone
for i in $(seq 1 25); do t send-keys -t chat "/n$i" Enter; done
wait_for 'Unknown command "/n25"'
t send-keys -t chat "my draft"
wheel_up() { t send-keys -t chat -H 1b 5b 3c 36 34 3b 35 3b 35 4d; }
for _ in $(seq 1 40); do wheel_up; done
wait_for "the first question"
pane_text | grep -q "> .*my draft\|│ my draft" || fail "the wheel changed the draft"
pane_text | grep -q '/n25' && fail "the wheel did not scroll"
t send-keys -t chat C-u Escape
wait_for "EXITED"
end_session

# --- Ctrl+Z suspends like any terminal program; fg brings the screen back
t new-session -d -s chat -x 100 -y 40 "bash --norc --noprofile -i"
t send-keys -t chat "PS1='shell> '" Enter
t send-keys -t chat "$run_chat" Enter
wait_for "Tab scroll"
t send-keys -t chat C-z
wait_for "Stopped"
t send-keys -t chat "fg" Enter
wait_for "Tab scroll"
wait_for "Account: Acme"
t send-keys -t chat Escape
wait_for "shell> "
end_session

# --- quitting during a blocked local command leaves no process behind
extra_cleanup
start_mock "$work/blocked.json"
run_chat="$(env_of VEXLAR_ACCOUNT_UUID=acc-1) $bin chat start"
t new-session -d -s chat -x 100 -y 40 "$run_chat; echo EXITED; sleep 30"
wait_for "Tab scroll"
t send-keys -t chat "read the pipe" Enter
wait_for "get pods -n blocked-read"
pgrep -f "kubectl get pods -n blocked-read" >/dev/null || fail "the local command never ran"
t send-keys -t chat C-c
wait_for "EXITED"
pgrep -f "kubectl get pods -n blocked-read" >/dev/null && fail "the local command outlived the chat"

echo "chat screen tmux test: 1 passed, 0 failed"

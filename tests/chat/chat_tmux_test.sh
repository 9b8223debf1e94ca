#!/usr/bin/env bash
# `dozurazi chat start` as a user runs it: the built binary in a tmux pane
# against the mock service, with a throwaway HOME. Covers the failures before
# the chat opens, a whole turn with a local command, slash commands, scroll
# mode, leaving with the exit banner and the terminal restored afterwards.
# Exit 77 (skipped) without tmux.
set -u
bin="$1"
mock_bin="$2"
mock_pid=""
extra_cleanup() {
  [ -n "$mock_pid" ] && kill "$mock_pid" 2>/dev/null && wait "$mock_pid" 2>/dev/null
}
pane=chat
tries=400  # 20 s: only a failing wait takes that long; a loaded CI machine needs the room
# shellcheck source=../tmux_harness.sh
source "$(dirname "$0")/../tmux_harness.sh"

# Only what the commands need: a real kubectl or gcloud would spend the
# whole probe budget on every start.
home="$work/home"
mkdir -p "$home/.config/dozurazi" "$home/bin"
for tool in bash echo cat stty; do
  src="$(command -v "$tool")" && ln -s "$src" "$home/bin/$tool"
done

log_in() {  # account name
  printf '{"api_token":"vxl_e2e_token_abcdef","user_email":"dev@example.com","account_uuid":"acc-1","account_name":"%s"}' \
    "$1" > "$home/.config/dozurazi/credentials.json"
  chmod 600 "$home/.config/dozurazi/credentials.json"
}

cat > "$work/scenario.json" <<'EOF'
{"validate": {"tokens": {"vxl_e2e_token_abcdef": {"user_email": "dev@example.com",
   "account_uuid": "acc-1", "account_name": "Acme", "enabled_cli_tools": ["kubectl"]}}},
 "chat": [{"steps": [
   {"event": "connected", "data": {"thread_id": "T-42", "chat_url": "https://app.example/t/T-42", "chat_title": "Pod health"}},
   {"event": "token", "data": {"content": "Checking "}},
   {"event": "execute_local_tool", "data": {"tool_call_id": "c1", "command": "echo e2e-tool-output", "tool_type": "bash", "description": "Say hello"}},
   {"wait_tool_result": "c1", "timeout_ms": 10000},
   {"event": "token", "data": {"content": "the **pods**: all healthy.\u001b]0;pwned\u0007"}},
   {"event": "done", "data": {}}]}]}
EOF
"$mock_bin" --scenario "$work/scenario.json" --record "$work/requests.jsonl" > "$work/port" &
mock_pid=$!
wait_for_file "$work/port"
endpoint="http://127.0.0.1:$(head -1 "$work/port")"

env_of() {
  echo "env -i HOME=$home PATH=$home/bin TERM=xterm-256color LANG=C.UTF-8" \
    "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent VEXLAR_ENDPOINT=$endpoint $*"
}

# --- failures before the chat opens: an error and status 1, no screen taken over
rm -f "$home/.config/dozurazi/credentials.json"
out="$(eval "$(env_of VEXLAR_ACCOUNT_UUID=acc-1)" "$bin" chat start 2>&1 </dev/null)"
[ $? -eq 1 ] || fail "not logged in: status"
echo "$out" | grep -q "not logged in. Run 'vexlarai auth login' first" || fail "not logged in: $out"
echo "$out" | grep -q $'\e\[?1049h' && fail "not logged in: the screen was taken over"

log_in "Acme"
out="$(eval "$(env_of)" "$bin" chat start 2>&1 </dev/null)"
[ $? -eq 1 ] || fail "no account: status"
echo "$out" | grep -q "no account UUID configured" || fail "no account: $out"

# --- a rejected token still opens the chat; an empty account name shows the id
printf '{"api_token":"vxl_rejected_token_1","user_email":"","account_uuid":"acc-1","account_name":""}' \
  > "$home/.config/dozurazi/credentials.json"
t new-session -d -s chat -x 100 -y 40 "$(env_of VEXLAR_ACCOUNT_UUID=acc-7) $bin chat start; sleep 30"
wait_for "Ask VEXlar AI"
wait_for "Account: acc-7"
t send-keys -t chat Escape
kill_server

# --- a whole session
log_in "Acme"
t new-session -d -s chat -x 100 -y 40 \
  "stty -a > $work/before; $(env_of VEXLAR_ACCOUNT_UUID=acc-1) $bin chat start --thread T-0; \
   echo \$? > $work/status; stty -a > $work/after; sleep 30"
wait_for "Account: Acme"
wait_for "Tab scroll"

t send-keys -t chat "  how are my pods?  " Enter
wait_for "all healthy"
wait_for "e2e-tool-output"
wait_for "View in browser: https://app.example/t/T-42"
t capture-pane -p -t chat | grep -q "how are my pods?" || fail "the user's message is missing"
# The service's escape sequence (a window title change) is neutralised.
[ "$(t display-message -p -t chat '#{pane_title}')" = "pwned" ] && fail "service text set the window title"
wait_for "↑↓ history"
grep '"path":"/cli/chat"' "$work/requests.jsonl" | grep -q 'thread_id\\":\\"T-0' ||
  fail "--thread was not sent with the first message"
grep '"path":"/cli/tool-result"' "$work/requests.jsonl" | grep -q 'e2e-tool-output' ||
  fail "the tool result was not posted"

t send-keys -t chat "/HELP" Enter
wait_for "Any other input is sent to VEXlar AI."
t capture-pane -p -t chat | grep -q '\[1;' && fail "style sequences show as text"

t send-keys -t chat Tab
wait_for "SCROLL"
t send-keys -t chat g
t send-keys -t chat Escape
wait_for "Tab scroll"

t send-keys -t chat Up
wait_for "> .*/HELP\|/HELP"
t send-keys -t chat C-u "/clear" Enter
wait_for "Transcript cleared."

t send-keys -t chat Escape
wait_for_file "$work/after"
[ "$(cat "$work/status")" = "0" ] || fail "status $(cat "$work/status")"
diff "$work/before" "$work/after" >/dev/null || fail "terminal modes differ after the chat"
wait_for "Resume"
wait_for "dozurazi chat start --thread T-42"
wait_for "Session Pod health"
kill_server

# --- standard error redirected: no banner
t new-session -d -s chat -x 100 -y 40 \
  "$(env_of VEXLAR_ACCOUNT_UUID=acc-1) $bin chat start 2> $work/stderr; echo EXITED; sleep 30"
wait_for "Tab scroll"
t send-keys -t chat "hello" Enter
wait_for "all healthy"
t send-keys -t chat "/exit" Enter
wait_for "EXITED"
[ -s "$work/stderr" ] && fail "a banner was written to a redirected stderr: $(cat "$work/stderr")"

echo "chat tmux test: 1 passed, 0 failed"

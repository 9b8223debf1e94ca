#!/usr/bin/env bash
# The chat as a daily user leans on it, in tmux against the mock service:
# the chat opens before a slow login check ends, Esc after a reply keeps the
# chat and the draft, text typed during a reply is in the input afterwards,
# a 6 KB paste arrives whole, a resize at the bottom stays at the bottom,
# 80x24 shows the whole header, the box's four corners and at least 12 reply
# rows, and the thread link is one OSC 8 hyperlink with the whole address.
# Exit 77 (skipped) without tmux.
set -u
bin="$1"
mock_bin="$2"
# shellcheck source=chat_harness.sh
source "$(dirname "$0")/chat_harness.sh"

url="https://app.example/threads/T-9?tab=overview&from=$(printf 'a%.0s' $(seq 1 120))"
reply_lines=""
for i in $(seq 1 30); do reply_lines="$reply_lines\\n- reply line $i"; done
cat > "$work/scenario.json" <<EOF2
{"validate": {"delay_ms": 2000, "tokens": {"vxl_e2e_token_abcdef": {"user_email": "dev@example.com",
   "account_uuid": "acc-1", "account_name": "Acme", "enabled_cli_tools": ["kubectl"]}}},
 "chat": [
  {"steps": [
   {"event": "connected", "data": {"thread_id": "T-9", "chat_url": "$url", "chat_title": "Daily"}},
   {"event": "token", "data": {"content": "First part."}},
   {"delay_ms": 1500},
   {"event": "token", "data": {"content": "$reply_lines\\n\\nEND-OF-REPLY"}},
   {"event": "done", "data": {}}]},
  {"steps": [{"event": "token", "data": {"content": "Got your paste."}},
             {"event": "done", "data": {}}]}]}
EOF2
start_mock "$work/scenario.json"
log_in "Acme"
t new-session -d -s keep "sleep 300"

t new-session -d -s chat -x 80 -y 24 "$(env_of VEXLAR_ACCOUNT_UUID=acc-1) $bin chat start; echo EXITED; sleep 30"
t pipe-pane -o -t chat "cat >> $work/raw"
# --- a slow login check: the chat opens at once and says what it waits for
wait_for "Checking your login…"
pane_text | grep -q "Ask VEXlar AI" || fail "the input is not there while the login is checked"
wait_for "Tools: kubectl"
wait_for "Tab scroll"

# --- 80x24: the header's version whole, the box closed on all four corners
pane_text | grep -q "VEXlar AI CLI (v[^ ]*-[0-9a-z]*)" || fail "the header's version is cut"
for corner in "╭" "╮" "╰" "╯"; do pane_text | grep -q "$corner" || fail "no $corner corner"; done

# --- typed during the reply: in the input afterwards
t send-keys -t chat "how is the day?" Enter
wait_for "First part."
pane_text | grep -q "Processing" || fail "the reply ended before typing"
t send-keys -t chat "typed while streaming"
wait_for "END-OF-REPLY"
wait_for "Tab scroll"
pane_text | grep -q "│ typed while streaming" || fail "what was typed during the reply is lost"

# --- at least 12 reply rows between the header's divider and the bottom one
rows="$(pane_text | awk '/^──────/ { n++; next } n == 1 { c++ } END { print c + 0 }')"
[ "$rows" -ge 12 ] || fail "only $rows transcript rows at 80x24"

# --- the link: one OSC 8 hyperlink carrying the whole address
grep -aqF $'\e]8;;'"$url"$'\e\\' "$work/raw" || fail "no OSC 8 link with the whole address"
pane_text | grep -q "View in browser: https://app.example/threads/T-9" || fail "no link line"

# --- Esc just after the reply keeps the chat and the draft
t send-keys -t chat Escape
wait_for "Press Esc again to leave"
pane_text | grep -q "│ typed while streaming" || fail "Esc dropped the draft"
sleep 1.2
pane_text | grep -q EXITED && fail "one Esc with a draft ended the chat"

# --- a resize at the bottom stays at the bottom
t resize-window -t chat -x 60 -y 20
wait_for "END-OF-REPLY"
t resize-window -t chat -x 100 -y 30
wait_for "END-OF-REPLY"

# --- a 6 KB paste arrives whole: the service gets every byte
t send-keys -t chat C-u
paste="$(for i in $(seq 1 180); do printf 'log line %03d: pod api-7 restarted\n' "$i"; done; printf 'PASTE-END')"
[ "${#paste}" -ge 6000 ] || fail "the paste fixture is too small"
printf '%s' "$paste" > "$work/paste"
t load-buffer -b p "$work/paste"
t paste-buffer -p -b p -t chat
t send-keys -t chat Enter
wait_for "Got your paste."
grep '"path":"/cli/chat"' "$work/requests.jsonl" | tail -1 | grep -q 'log line 001.*log line 180: pod api-7 restarted\\\\nPASTE-END' ||
  fail "the paste did not arrive whole"

t send-keys -t chat C-d
wait_for "EXITED"
echo "chat daily tmux test: 1 passed, 0 failed"

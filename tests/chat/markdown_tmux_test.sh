#!/usr/bin/env bash
# A reply with a fenced block, in the chat as a user reads it: while the block
# streams and after the turn, its "#" and "-" lines are drawn exactly as
# written (no heading, no bullet), and the Markdown around it is rendered.
# Exit 77 (skipped) without tmux.
set -u
bin="$1"
mock_bin="$2"
# shellcheck source=chat_harness.sh
source "$(dirname "$0")/chat_harness.sh"

cat > "$work/scenario.json" <<'EOF2'
{"validate": {"tokens": {"vxl_e2e_token_abcdef": {"user_email": "dev@example.com",
   "account_uuid": "acc-1", "account_name": "Acme", "enabled_cli_tools": []}}},
 "chat": [{"steps": [
   {"event": "connected", "data": {"thread_id": "T-9"}},
   {"event": "token", "data": {"content": "## Restart\nRun **this**:\n\n```bash\n# drain the node first\n- not a bullet\n"}},
   {"delay_ms": 4000},
   {"event": "token", "data": {"content": "## not a box\nkubectl rollout restart deploy/web\n```\n\n- a real bullet\n"}},
   {"event": "done", "data": {}}]}]}
EOF2
start_mock "$work/scenario.json"
log_in "Acme"
run_chat="$(env_of VEXLAR_ACCOUNT_UUID=acc-1) $bin chat start"
t new-session -d -s chat -x 100 -y 40 "$run_chat; echo EXITED; sleep 30"
wait_for "Tab scroll"
t send-keys -t chat "how do I restart" Enter

# While the block is still open its lines are already shown as written.
wait_for "# drain the node first"
pane_text | grep -q "Processing" || fail "the turn ended too early to look at the open block"
pane_text | grep -qF -- "- not a bullet" || fail "an open block's '- ' line was not drawn as written"
pane_text | grep -q "• not a bullet" && fail "an open block's '- ' line became a bullet"

# After the turn: every line of the block as written, the rest rendered.
wait_for "kubectl rollout restart deploy/web"
wait_for "Tab scroll"
screen="$(pane_text)"
for line in "# drain the node first" "- not a bullet" "## not a box" "kubectl rollout restart deploy/web"; do
  grep -qF -- " $line" <<<"$screen" || fail "the block's line '$line' is not drawn as written"
done
grep -q "• not a bullet" <<<"$screen" && fail "a '- ' line inside the block became a bullet"
grep -q "• a real bullet" <<<"$screen" || fail "the bullet after the block was not rendered"
grep -q "Run this:" <<<"$screen" || fail "bold was not rendered"
grep -q '```' <<<"$screen" && fail "the fence lines are shown"
# The block's "## " line opened no box: the only title is Restart.
[ "$(grep -c '╭' <<<"$screen")" -ge 1 ] || fail "the section box is missing"
grep -q "│ *not a box *│$" <<<"$screen" && fail "the block's '## ' line became a title"
# Just after a reply, leaving takes a second Esc.
t send-keys -t chat Escape
wait_for "Press Esc again to leave"
t send-keys -t chat Escape
wait_for "EXITED"
echo "PASS"

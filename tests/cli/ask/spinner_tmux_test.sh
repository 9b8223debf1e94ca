#!/usr/bin/env bash
# The one-shot ask's "Thinking…" line on a real terminal: a Ctrl+C (or a
# hang-up) while it is drawn ends the program with the line erased, so the
# shell's prompt starts on a clean line. The built binary in a tmux pane
# against a mock service that never answers. Exit 77 (skipped) without tmux.
set -u
bin="$1"
mock_bin="$2"
mock_pid=""
extra_cleanup() {
  [ -n "$mock_pid" ] && kill "$mock_pid" 2>/dev/null && wait "$mock_pid" 2>/dev/null
}
pane=spinner
tries=400
# shellcheck source=../../tmux_harness.sh
source "$(dirname "$0")/../../tmux_harness.sh"

home="$work/home"
mkdir -p "$home/bin"
echo '{"chat":[{"steps":[{"stall":true}]}]}' > "$work/scenario.json"
"$mock_bin" --scenario "$work/scenario.json" > "$work/port" &
mock_pid=$!
wait_for_file "$work/port"
endpoint="http://127.0.0.1:$(head -1 "$work/port")"

# A shell runs the ask as a prompt would, then prints a marker where the
# prompt would go; its trap lets it live on after the Ctrl+C (a trap, unlike
# an ignored signal, is not passed on to the program).
# ask [TERM [command...]]
ask() {
  local term="${1:-xterm-256color}"
  shift || true
  local command="${*:--p question}"
  t new-session -d -s "$pane" -x 80 -y 24 "bash -c 'trap true INT; env -i HOME=$home \
PATH=$home/bin TERM=$term LANG=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
VEXLAR_API_TOKEN=vxl_t_k VEXLAR_ACCOUNT_UUID=acc-1 VEXLAR_ENDPOINT=$endpoint $bin $command; \
echo \"[prompt] status=\$?\"; sleep 60'"
}

# A dumb terminal prints escape sequences as text: no spinner is drawn, and
# the full-screen chat says why it cannot start.
ask dumb
sleep 1
t capture-pane -p -t "$pane" | grep -q "Thinking" && fail "a spinner was drawn on TERM=dumb"
t send-keys -t "$pane" C-c
wait_for "\[prompt\]"
t kill-session -t "$pane"
ask dumb chat start
wait_for "\[prompt\] status=1"
t capture-pane -p -t "$pane" | grep -q "needs a terminal with cursor control" ||
  fail "chat start on TERM=dumb: $(t capture-pane -p -t "$pane")"
t kill-session -t "$pane"

for ending in C-c hangup; do
  ask
  wait_for "Thinking"
  if [ "$ending" = C-c ]; then
    t send-keys -t "$pane" C-c
  else
    shell_pid="$(t display-message -p -t "$pane" '#{pane_pid}')"
    kill -HUP "$(ps -o pid= --ppid "$shell_pid" | head -1)"
  fi
  wait_for "\[prompt\]"
  # The shell sees the signal's status: 130 for Ctrl+C, 129 for a hang-up.
  want=130
  [ "$ending" = hangup ] && want=129
  t capture-pane -p -t "$pane" | grep -q "\[prompt\] status=$want" ||
    fail "status after $ending: $(t capture-pane -p -t "$pane" | grep prompt)"
  if t capture-pane -p -t "$pane" | grep "\[prompt\]" | grep -q "Thinking"; then
    fail "the thinking line was left on the terminal after $ending"
  fi
  t kill-session -t "$pane"
done
echo "PASS"

#!/usr/bin/env bash
# Drives tui_demo in a tmux pane of a fixed size: typed text shows, a resize
# leaves no garbage, and the terminal modes are the same before and after a
# quit, after SIGTERM or SIGSEGV and while suspended with Ctrl+Z. Exit 77 (skipped) without tmux.
set -u
demo="$1"
pane=demo
tries=400  # 20 s: only a failing wait takes that long; a loaded CI machine needs the room
# shellcheck source=../tmux_harness.sh
source "$(dirname "$0")/../../tmux_harness.sh"

# Under AddressSanitizer a fatal signal would end in the sanitizer's own report
# (status 1) before the program's handler runs; let the program see it.
export ASAN_OPTIONS="handle_segv=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

# One run of the demo inside a shell that records the terminal modes around it.
start() {
  local name="$1"
  t new-session -d -s demo -x 60 -y 15 \
    "stty -a > $work/$name.before; $demo --pid-file $work/$name.pid; \
     echo \$? > $work/$name.status; stty -a > $work/$name.after; echo DONE; sleep 30"
  wait_for "size 60x15"
}

check_modes() {
  local name="$1"
  wait_for_file "$work/$name.after"
  # The size differs after a resize; every mode must be as it was.
  diff <(sed 's/rows [0-9]*; columns [0-9]*;//' "$work/$name.before") \
    <(sed 's/rows [0-9]*; columns [0-9]*;//' "$work/$name.after") ||
    fail "$name: terminal modes changed"
  t capture-pane -p -t demo | grep -q "echo:" && fail "$name: the alternate screen was not left"
  t kill-session -t demo
}

# 1. Typing, a resize, a quit with Ctrl+C.
start quit
t send-keys -t demo -l "hello world"
wait_for "echo: hello world"
t resize-window -t demo -x 40 -y 10
wait_for "size 40x10"
screen="$(t capture-pane -p -t demo)"
# No row is wider than the new width and the old, longer divider is gone.
awk 'length($0) > 40 { exit 1 }' <<<"$screen" || fail "a row is wider than 40 columns"
grep -q "^=\{40\}$" <<<"$screen" || fail "the divider was not redrawn at 40 columns"
t send-keys -t demo C-c
check_modes quit
[ "$(cat "$work/quit.status")" = 0 ] || fail "quit: exit status $(cat "$work/quit.status")"

# 2. Killed with SIGTERM from outside.
start term
t send-keys -t demo -l "abc"
wait_for "echo: abc"
kill -TERM "$(cat "$work/term.pid")"
check_modes term
[ "$(cat "$work/term.status")" = 143 ] || fail "term: exit status $(cat "$work/term.status")"

# 3. A fatal signal: the emergency path restores the modes before the process dies.
start segv
kill -SEGV "$(cat "$work/segv.pid")"
check_modes segv
[ "$(cat "$work/segv.status")" = 139 ] || fail "segv: exit status $(cat "$work/segv.status")"

# 4. Ctrl+Z under a shell with job control: the terminal is handed back while
# stopped, and the screen comes back with fg.
t new-session -d -s demo -x 60 -y 15 "env PS1='$ ' bash --norc --noprofile -i"
t send-keys -t demo "stty -a > $work/suspend.before; $demo --pid-file $work/suspend.pid" Enter
wait_for "size 60x15"
t send-keys -t demo C-z
wait_for "Stopped"
t send-keys -t demo "stty -a > $work/suspend.stopped" Enter
wait_for_file "$work/suspend.stopped"
diff "$work/suspend.before" "$work/suspend.stopped" || fail "suspend: modes not restored while stopped"
t send-keys -t demo "fg" Enter
wait_for "size 60x15"
t send-keys -t demo -l "back"
wait_for "echo: back"
t send-keys -t demo C-c
# Keys typed before the demo has gone would be read, and lost, by the demo.
demo_pid="$(cat "$work/suspend.pid")"
for _ in $(seq 1 "$tries"); do
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$demo_pid" 2>/dev/null && fail "suspend: the demo did not end on Ctrl+C"
t send-keys -t demo "stty -a > $work/suspend.after" Enter
wait_for_file "$work/suspend.after"
diff "$work/suspend.before" "$work/suspend.after" || fail "suspend: modes changed after the quit"

echo "PASS"

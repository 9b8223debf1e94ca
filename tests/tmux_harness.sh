# What the tmux tests share, sourced by each: a private tmux server, a
# scratch folder `work`, and waits that fail with the pane's content. Set
# `pane` (the session's name) and `tries` (waits of 50 ms before giving up)
# first; a test that starts more processes defines `extra_cleanup`.
# Exits 77 (skipped) without tmux.
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: skipping"
  exit 77
fi

work="$(mktemp -d)"
socket="dozurazi-$pane-test-$$"
t() { tmux -L "$socket" -f /dev/null "$@"; }
# Stops the server and waits until it is gone: a new session started while
# the old server is still exiting fails with "server exited unexpectedly".
kill_server() {
  t kill-server >/dev/null 2>&1
  local path="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  for _ in $(seq 1 100); do
    [ -e "$path" ] || return 0
    t list-sessions >/dev/null 2>&1 || { rm -f "$path"; return 0; }
    sleep 0.02
  done
}
cleanup() {
  t kill-server >/dev/null 2>&1
  if declare -F extra_cleanup >/dev/null; then extra_cleanup; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- pane ---"
  t capture-pane -p -t "$pane" 2>/dev/null
  exit 1
}

# Waits until the pane shows text matching the pattern.
wait_for() {
  for _ in $(seq 1 "$tries"); do
    if t capture-pane -p -t "$pane" | grep -q -- "$1"; then return 0; fi
    sleep 0.05
  done
  fail "the pane never showed: $1"
}

wait_for_file() {
  for _ in $(seq 1 "$tries"); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  fail "no $1"
}

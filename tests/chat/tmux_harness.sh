# Shared by the chat's tmux tests: a tmux server of its own, a throwaway HOME
# with a login, the mock service playing a scenario, and helpers that wait
# for the pane. Source it with the binary and the mock service in $bin and
# $mock_bin; it skips (exit 77) without tmux.
set -u
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: skipping"
  exit 77
fi

work="$(mktemp -d)"
socket="dozurazi-chat-test-$$"
mock_pid=""
t() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  t kill-server >/dev/null 2>&1
  [ -n "$mock_pid" ] && kill "$mock_pid" 2>/dev/null && wait "$mock_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- pane ---"
  t capture-pane -p -t chat 2>/dev/null
  exit 1
}

pane() { t capture-pane -p -t chat; }

wait_for() {
  for _ in $(seq 1 150); do
    if pane | grep -q -- "$1"; then return 0; fi
    sleep 0.05
  done
  fail "the pane never showed: $1"
}

wait_for_file() {
  for _ in $(seq 1 150); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  fail "no $1"
}

# Only what the commands need: a real kubectl or gcloud would spend the
# whole probe budget on every start.
home="$work/home"
mkdir -p "$home/.config/dozurazi" "$home/bin"
for tool in bash echo cat stty sleep; do
  src="$(command -v "$tool")" && ln -s "$src" "$home/bin/$tool"
done

log_in() {  # account name
  printf '{"api_token":"vxl_e2e_token_abcdef","user_email":"dev@example.com","account_uuid":"acc-1","account_name":"%s"}' \
    "$1" > "$home/.config/dozurazi/credentials.json"
  chmod 600 "$home/.config/dozurazi/credentials.json"
}

start_mock() {  # scenario file
  "$mock_bin" --scenario "$1" --record "$work/requests.jsonl" > "$work/port" &
  mock_pid=$!
  wait_for_file "$work/port"
  endpoint="http://127.0.0.1:$(head -1 "$work/port")"
}

env_of() {
  echo "env -i HOME=$home PATH=$home/bin TERM=xterm-256color LANG=C.UTF-8" \
    "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent VEXLAR_ENDPOINT=$endpoint $*"
}

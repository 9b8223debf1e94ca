# The chat's side of a tmux test, on top of the shared harness: a throwaway
# HOME with a login, the mock service playing a scenario, and the clean
# environment the binary runs in. Set `bin` and `mock_bin` first.
mock_pid=""
extra_cleanup() {
  [ -n "$mock_pid" ] && kill "$mock_pid" 2>/dev/null && wait "$mock_pid" 2>/dev/null
}
pane=chat
tries=400  # 20 s: only a failing wait takes that long; a loaded CI machine needs the room
# shellcheck source=../tmux_harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tmux_harness.sh"

pane_text() { t capture-pane -p -t "$pane"; }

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
  # A port file left by an earlier mock would pass the wait below before the
  # new one has truncated it.
  rm -f "$work/port"
  "$mock_bin" --scenario "$1" --record "$work/requests.jsonl" > "$work/port" &
  mock_pid=$!
  wait_for_file "$work/port"
  endpoint="http://127.0.0.1:$(head -1 "$work/port")"
}

env_of() {
  echo "env -i HOME=$home PATH=$home/bin TERM=xterm-256color LANG=C.UTF-8" \
    "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent VEXLAR_ENDPOINT=$endpoint $*"
}

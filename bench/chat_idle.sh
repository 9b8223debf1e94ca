#!/usr/bin/env bash
# The real chat binary in a 120 x 40 tmux pane against the mock service:
# the CPU it uses while idle (empty, then holding a 1 MB transcript) and its
# resident size with that transcript (100 questions, each answered by a
# 10 KB Markdown reply in 400-byte tokens).
#   bench/chat_idle.sh BINARY MOCK_SERVICE [SECONDS]   prints "name value" lines
set -euo pipefail
bin=$(realpath "$1")
mock=$2
seconds=${3:-10}
command -v tmux >/dev/null || { echo "chat_idle: tmux is needed" >&2; exit 1; }

work="$(mktemp -d)"
socket="dozurazi-idle-$$"
t() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  t kill-server >/dev/null 2>&1 || true
  [ -n "${mock_pid:-}" ] && kill "$mock_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

home="$work/home"
mkdir -p "$home/.config/dozurazi" "$home/bin"
for tool in bash cat; do ln -s "$(command -v "$tool")" "$home/bin/$tool"; done
printf '{"api_token":"vxl_idle_token_abcdef","user_email":"dev@example.com","account_uuid":"acc-1","account_name":"Acme"}' \
  >"$home/.config/dozurazi/credentials.json"
chmod 600 "$home/.config/dozurazi/credentials.json"

# 25 tokens of 400 bytes: about 10 KB of Markdown a reply.
piece='The **error rate** of `api-gateway` rose after the deploy; p99 latency went from 210ms to 840ms while traffic stayed flat.\n\n- restarts: 3\n- errors: 2.3%\n\n| pod | restarts | age |\n|---|---|---|\n| api-7f9c | 3 | 2h |\n| api-1b2d | 0 | 5d |\n\nMore text follows so that the token is about four hundred bytes long, as a real reply would send it.\n\n'
{
  printf '{"chat": ['
  for i in $(seq 1 100); do
    [ "$i" -gt 1 ] && printf ','
    printf '{"steps": ['
    for _ in $(seq 1 25); do printf '{"event": "token", "data": {"content": "%s"}},' "$piece"; done
    printf '{"event": "token", "data": {"content": "END-%d"}}, {"event": "done", "data": {}}]}' "$i"
  done
  printf ']}'
} >"$work/scenario.json"
"$mock" --scenario "$work/scenario.json" >"$work/port" &
mock_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
endpoint="http://127.0.0.1:$(head -1 "$work/port")"

t new-session -d -s chat -x 120 -y 40 \
  "env -i HOME=$home PATH=$home/bin TERM=xterm-256color COLORTERM=truecolor LANG=C.UTF-8 \
   VEXLAR_ENDPOINT=$endpoint VEXLAR_ACCOUNT_UUID=acc-1 $bin chat start; sleep 60"
wait_for() {
  for _ in $(seq 1 400); do
    t capture-pane -p -t chat | grep -q -- "$1" && return 0
    sleep 0.05
  done
  echo "chat_idle: the pane never showed $1" >&2
  exit 1
}
wait_for "Tab scroll"
pid="$(pgrep -f "^$bin chat start" | head -1)"
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
hz=$(getconf CLK_TCK)
idle_cpu() {  # percent of one core over $seconds
  local before after
  before=$(ticks)
  sleep "$seconds"
  after=$(ticks)
  awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }'
}

sleep 1
echo "empty_rss_MiB $(awk -v k="$(rss_kib)" 'BEGIN { printf "%.1f", k / 1024 }')"
echo "empty_idle_cpu_percent $(idle_cpu)"
peak=0
for i in $(seq 1 100); do
  t send-keys -t chat "question $i" Enter
  wait_for "END-$i"
  wait_for "Tab scroll"
  rss=$(rss_kib)
  [ "$rss" -gt "$peak" ] && peak=$rss
done
sleep 1
echo "transcript_rss_MiB $(awk -v k="$(rss_kib)" 'BEGIN { printf "%.1f", k / 1024 }')"
echo "transcript_peak_rss_MiB $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')"
echo "transcript_idle_cpu_percent $(idle_cpu)"

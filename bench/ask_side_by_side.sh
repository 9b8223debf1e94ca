#!/usr/bin/env bash
# The `chat ask` figures users feel, each measured side by side in one run
# (A and B alternate, so a drifting machine moves both), as whole processes
# against the mock service on loopback:
#   context    `dozurazi -p q` (a one-token answer) with this machine's PATH,
#              so every installed tool is probed, against the same ask with
#              bash alone on PATH;
#   first      the same warm ask against the minimal C client
#              (bench/peers/sse_reader.c) asking the same question;
#   cold       the ask with an empty cache (a fresh cache folder each time)
#              against the warm one;
#   streaming  1,000,000 tokens through `dozurazi -p` against
#              bench/peers/fetch_peer.mjs and the C client, all writing into a
#              pipe that cat drains; their outputs are checked to be the same
#              bytes, and our peak resident size is taken.
#   bench/ask_side_by_side.sh BUILD_DIR OUT_DIR [PAIRS]   prints "name value" lines
# The login, the tools' configuration folders and our cache live in a
# throwaway home, so the user's own setup is neither read nor changed.
set -euo pipefail

build=$1
out=$2
pairs=${3:-21}
stream_pairs=${STREAM_PAIRS:-5}
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "$build/src/dozurazi")
reader=$(realpath "$build/bench/sse_reader")
mock=$(realpath "$build/tools/mock-service/dozurazi-mock-service")
mkdir -p "$out"
work=$(mktemp -d)
mock_pid=
cleanup() {
  if [ -n "$mock_pid" ]; then kill "$mock_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

home=$work/home
mkdir -p "$home/.config/dozurazi" "$work/bash-only"
printf '{"api_token":"vxl_bench","user_email":"bench@example.com"}' \
  >"$home/.config/dozurazi/credentials.json"
chmod 600 "$home/.config/dozurazi/credentials.json"
ln -s "$(command -v bash)" "$work/bash-only/bash"
export HOME=$home XDG_CACHE_HOME=$home/.cache CLOUDSDK_CONFIG=$home/.config/gcloud \
  KUBECONFIG=$home/.kube/config DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
full_path=$PATH

start_mock() {
  if [ -n "$mock_pid" ]; then kill "$mock_pid" && wait "$mock_pid" 2>/dev/null || true; fi
  : >"$work/port"
  "$mock" --scenario "$1" "${@:2}" >"$work/port" 2>"$work/mock.err" &
  mock_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/port" ] && break
    sleep 0.05
  done
  export VEXLAR_ENDPOINT="http://127.0.0.1:$(head -n1 "$work/port")"
}

# Microseconds one command takes, its output thrown away; a failure stops the script.
elapsed_us() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>"$work/last.err" || {
    echo "ask_side_by_side: failed: $* ($(cat "$work/last.err"))" >&2
    exit 1
  }
  local end=$EPOCHREALTIME
  echo $((${end/./} - ${start/./}))
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

# --- context -----------------------------------------------------------------
echo '{"chat":{"steps":[{"event":"connected","data":{"thread_id":"bench"}},
  {"event":"token","data":{"content":"ok"}},{"event":"done","data":{}}]}}' >"$work/one.json"
start_mock "$work/one.json"
ask_tools() { PATH=$full_path "$bin" -p q; }
ask_bash() { PATH=$work/bash-only "$bin" -p q; }
# The first run probes every tool and fills the cache, as a user's first ask does.
first=$(elapsed_us ask_tools)
elapsed_us ask_bash >/dev/null
: >"$work/ctx.txt"
for _ in $(seq "$pairs"); do
  echo "$(elapsed_us ask_tools) $(elapsed_us ask_bash)" >>"$work/ctx.txt"
done
tools_ms=$(awk '{print $1/1000}' "$work/ctx.txt" | median)
bash_ms=$(awk '{print $2/1000}' "$work/ctx.txt" | median)
ratio=$(awk '{print $1/$2}' "$work/ctx.txt" | median)
# What the last ask with the tools sent, to show the record complete.
start_mock "$work/one.json" --record "$work/requests.jsonl"
PATH=$full_path "$bin" -p q >/dev/null 2>&1
node -e '
  const lines = require("fs").readFileSync(process.argv[1], "utf8").trim().split("\n");
  const chat = lines.map((l) => JSON.parse(l)).filter((r) => r.path === "/cli/chat").pop();
  console.log("context_record " + JSON.stringify(JSON.parse(chat.body).local_tool_context));
' "$work/requests.jsonl"
echo "context_first_run_ms $(awk -v u="$first" 'BEGIN{print u/1000}')"
echo "context_tools_ms $tools_ms"
echo "context_bash_ms $bash_ms"
echo "context_ratio $ratio"
echo "context_pairs $pairs"
cp "$work/ctx.txt" "$out/context-pairs.txt"

# --- first answer and cold cache ---------------------------------------------
c_client() { "$reader" "$VEXLAR_ENDPOINT" q; }
ask_cold() { XDG_CACHE_HOME=$1 PATH=$full_path "$bin" -p q; }
# A cold ask leaves a refresh probing the tools in the background; the next
# run waits for it (its lock beside the cache), so it does not slow that run.
settle() {
  sleep 0.1
  if [ -e "$1/dozurazi/tool-context.json.lock" ]; then
    flock -w 10 "$1/dozurazi/tool-context.json.lock" true || true
  fi
}
: >"$work/first.txt"
for _ in $(seq "$pairs"); do
  echo "$(elapsed_us ask_tools) $(elapsed_us c_client)" >>"$work/first.txt"
done
echo "first_answer_ours_ms $(awk '{print $1/1000}' "$work/first.txt" | median)"
echo "first_answer_c_ms $(awk '{print $2/1000}' "$work/first.txt" | median)"
echo "first_answer_ratio $(awk '{print $1/$2}' "$work/first.txt" | median)"
cp "$work/first.txt" "$out/first-answer-pairs.txt"
cold_pairs=${COLD_PAIRS:-7}
: >"$work/cold.txt"
for _ in $(seq "$cold_pairs"); do
  cold_dir=$(mktemp -d "$work/cold-XXXXXX")
  cold_us=$(elapsed_us ask_cold "$cold_dir")
  settle "$cold_dir"
  echo "$cold_us $(elapsed_us ask_tools)" >>"$work/cold.txt"
done
echo "cold_ask_ms $(awk '{print $1/1000}' "$work/cold.txt" | median)"
echo "cold_warm_ask_ms $(awk '{print $2/1000}' "$work/cold.txt" | median)"
echo "cold_ratio $(awk '{print $1/$2}' "$work/cold.txt" | median)"
echo "cold_pairs $cold_pairs"
cp "$work/cold.txt" "$out/cold-pairs.txt"

# --- streaming ---------------------------------------------------------------
node -e '
  let chunk = "";
  for (let i = 0; i < 1000; i++) chunk += `event: token\ndata: {"content":"tok ${i % 10}"}\n\n`;
  const steps = [{ event: "connected", data: { thread_id: "bench" } }];
  for (let i = 0; i < 1000; i++) steps.push({ raw: chunk });
  steps.push({ event: "done", data: {} });
  require("fs").writeFileSync(process.argv[1], JSON.stringify({ chat: { steps } }));
' "$work/million.json"
start_mock "$work/million.json"
peer() { env -u NODE_EXTRA_CA_CERTS node "$here/peers/fetch_peer.mjs" "$VEXLAR_ENDPOINT"; }
stream_ours() { PATH=$work/bash-only "$bin" -p benchmark 2>/dev/null | cat >/dev/null; }
stream_peer() { peer 2>/dev/null | cat >/dev/null; }
stream_c() { "$reader" "$VEXLAR_ENDPOINT" benchmark | cat >/dev/null; }

# The same bytes: ours ends with the line feed that `done` adds.
PATH=$work/bash-only "$bin" -p benchmark >"$work/ours.out" 2>/dev/null
peer >"$work/peer.out" 2>/dev/null
printf '\n' >>"$work/peer.out"
"$reader" "$VEXLAR_ENDPOINT" benchmark >"$work/c.out"
if cmp -s "$work/ours.out" "$work/peer.out" && cmp -s "$work/ours.out" "$work/c.out"; then
  same=yes
else
  same=no
fi
rm -f "$work/ours.out" "$work/peer.out" "$work/c.out"
peak_kib=$(PATH=$work/bash-only /usr/bin/time -f %M "$bin" -p benchmark 2>&1 >/dev/null | tail -n1)

: >"$work/stream.txt"
for _ in $(seq "$stream_pairs"); do
  echo "$(elapsed_us stream_ours) $(elapsed_us stream_peer) $(elapsed_us stream_c)" \
    >>"$work/stream.txt"
done
ours_eps=$(awk '{print 1e6/($1/1e6)}' "$work/stream.txt" | median)
peer_eps=$(awk '{print 1e6/($2/1e6)}' "$work/stream.txt" | median)
stream_ratio=$(awk '{print $2/$1}' "$work/stream.txt" | median)
echo "stream_ours_events_per_s $ours_eps"
echo "stream_peer_events_per_s $peer_eps"
echo "stream_ratio $stream_ratio"
echo "stream_c_events_per_s $(awk '{print 1e6/($3/1e6)}' "$work/stream.txt" | median)"
echo "stream_vs_c_ratio $(awk '{print $1/$3}' "$work/stream.txt" | median)"
echo "stream_peak_MiB $(awk -v k="$peak_kib" 'BEGIN{print k/1024}')"
echo "stream_same_bytes $same"
echo "stream_pairs $stream_pairs"
cp "$work/stream.txt" "$out/stream-pairs.txt"

#!/usr/bin/env bash
# Markdown rendering side by side with marked + marked-terminal 7
# (bench/peers/markdown_peer.mjs), both at 100 columns with colour, on the
# same 20 KB and 200 KB replies (bench/peers/inputs.mjs writes the bytes
# render_bench builds in memory). Each round runs ours and the peer one after
# the other, so a drifting machine moves both; each first render is a fresh
# process. Prints the medians and the ratios as "name ours peer ratio" lines.
#   bench/markdown_side_by_side.sh BUILD_DIR [ROUNDS]
# Needs the peers installed (scripts/install-bench-deps.sh); not run by the
# build or the tests.
set -euo pipefail

build=$1
rounds=${2:-9}
here=$(cd "$(dirname "$0")" && pwd)
bench=$(realpath "$build/bench/render_bench")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node "$here/peers/inputs.mjs" "$work" >/dev/null

# The one benchmark's time in milliseconds.
ours() {
  "$bench" --benchmark_filter="^$1(/|\$)" --benchmark_format=json 2>/dev/null |
    node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{const b=JSON.parse(s).benchmarks[0];
      const f={ns:1e-6,us:1e-3,ms:1}[b.time_unit];console.log((b.real_time*f).toFixed(3))})'
}
peer() {  # file, field
  env -u NODE_EXTRA_CA_CERTS node "$here/peers/markdown_peer.mjs" "$1" 2>&1 >/dev/null |
    awk -v k="$2" '$1 == k { print $2 }'
}

for _ in $(seq "$rounds"); do
  echo "$(ours BM_FirstRender20KB) $(peer "$work/reply-20k.md" first_ms)" >>"$work/first20"
  echo "$(ours BM_FirstRender200KB) $(peer "$work/reply-200k.md" first_ms)" >>"$work/first200"
  echo "$(ours BM_Render20KB) $(peer "$work/reply-20k.md" ms_per_render)" >>"$work/each20"
  echo "$(ours 'BM_Render200KB/3') $(peer "$work/reply-200k.md" ms_per_render)" >>"$work/each200"
done

median() {  # column of file
  awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
for row in first20 first200 each20 each200; do
  a=$(median "$work/$row" 1)
  b=$(median "$work/$row" 2)
  echo "markdown_${row}_ms $a $b $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.1fx", b / a }')"
done

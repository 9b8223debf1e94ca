// Turns the benchmark outputs of one scripts/bench.sh run into the table of
// docs/performance.md: every figure next to its peer, as a ratio.
//   node table.mjs DIR
import { readFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2];
const read = (name) => readFileSync(join(dir, name), "utf8");
const bench = (name) => JSON.parse(read(name)).benchmarks;
const find = (list, prefix) => {
  const b = list.find((x) => x.name.startsWith(prefix));
  if (!b) throw new Error(`no benchmark ${prefix}`);
  return b;
};
const keyed = (text) =>
  Object.fromEntries(text.trim().split("\n").map((l) => l.trim().split(/\s+/)));
const ms = (b) => (b.real_time * { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit]);

const rows = [];
const row = (what, ours, peer, ratio, goal) => rows.push({ what, ours, peer, ratio, goal });

const start = keyed(read("startup.txt"));
for (const cmd of ["version", "help"]) {
  const r = Number(start[cmd]) / Number(start.hello);
  row(`start-up \`${cmd === "help" ? "--help" : "version"}\``, `${start[cmd]} ms`,
      `hello ${start.hello} ms`, `${r.toFixed(2)}x`, "<= 2x");
}

const sse = bench("sse.json");
const node = keyed(read("node-sse.txt"));
const nodeWrite = keyed(read("node-sse-write.txt"));
const inline = find(sse, "BM_StreamReaderInline/0/").items_per_second;
const threaded = find(sse, "BM_StreamReaderThreaded/0/").items_per_second;
row("SSE reader in-process (events/s)", `${(inline / 1e6).toFixed(2)} M`,
    `${(node.events_per_s / 1e6).toFixed(2)} M`, `${(inline / node.events_per_s).toFixed(2)}x`, ">= 5x");
row("SSE reader + consumer thread (events/s)", `${(threaded / 1e6).toFixed(2)} M`,
    `${(node.events_per_s / 1e6).toFixed(2)} M`, `${(threaded / node.events_per_s).toFixed(2)}x`, "");
try {
  const ask = find(bench("ask.json"), "BM_AskMillionTokens");
  const rate = 1e6 / (ms(ask) / 1e3);
  row("`chat ask` e2e, one write per token (events/s)", `${(rate / 1e6).toFixed(2)} M`,
      `${(nodeWrite.events_per_s / 1e6).toFixed(2)} M`,
      `${(rate / nodeWrite.events_per_s).toFixed(2)}x`, ">= 2.5x");
} catch (e) {
  row("`chat ask` e2e, one write per token", "n/a", "", "", ">= 2.5x");
}

// bench/ask_side_by_side.sh: whole processes, A and B alternating.
try {
  const side = keyed(read("ask-side-by-side.txt"));
  row("`chat ask` with this machine's tools vs bash alone on PATH (ms)",
      `${Number(side.context_tools_ms).toFixed(1)} ms`, `${Number(side.context_bash_ms).toFixed(1)} ms`,
      `${Number(side.context_ratio).toFixed(2)}x`, "<= 4x");
  row("`chat ask` streaming 1 M tokens vs Node fetch peer (events/s)",
      `${(side.stream_ours_events_per_s / 1e6).toFixed(2)} M`,
      `${(side.stream_peer_events_per_s / 1e6).toFixed(3)} M`,
      `${Number(side.stream_ratio).toFixed(2)}x (same bytes: ${side.stream_same_bytes})`, ">= 15x");
  row("`chat ask` streaming 1 M tokens vs the C client (time)",
      `${(side.stream_ours_events_per_s / 1e6).toFixed(2)} M/s`,
      `${(side.stream_c_events_per_s / 1e6).toFixed(2)} M/s`,
      `${Number(side.stream_vs_c_ratio).toFixed(2)}x`, "<= 1.5x");
  row("`chat ask` streaming 1 M tokens, peak resident", `${Number(side.stream_peak_MiB).toFixed(1)} MiB`,
      "", "", "<= 32 MiB");
  row("`chat ask` warm first answer vs the C client (ms)",
      `${Number(side.first_answer_ours_ms).toFixed(2)} ms`,
      `${Number(side.first_answer_c_ms).toFixed(2)} ms`,
      `${Number(side.first_answer_ratio).toFixed(2)}x`, "<= 4 ms");
  row("`chat ask` cold cache vs warm (ms)", `${Number(side.cold_ask_ms).toFixed(1)} ms`,
      `${Number(side.cold_warm_ask_ms).toFixed(1)} ms`, `${Number(side.cold_ratio).toFixed(2)}x`,
      "<= 4x");
} catch (e) {
  row("`chat ask` side by side", "n/a", "", "", "");
}

const context = bench("tool-context.json");
const warm = ms(find(context, "BM_GatherWithThisMachinesTools"));
const none = ms(find(context, "BM_GatherWithNoTools"));
row("local tool context before the chat opens, this machine's tools vs none (ms)",
    warm.toFixed(1), `no tools ${none.toFixed(1)}`, `${(warm / none).toFixed(2)}x`, "");

const render = bench("render.json");
const md = keyed(read("node-md-200k.txt"));
const md20 = keyed(read("node-md-20k.txt"));
const r200 = ms(find(render, "BM_Render200KB/3"));
row("Markdown 200 KB, colour (ms/render)", r200.toFixed(2), md.ms_per_render,
    `${(md.ms_per_render / r200).toFixed(1)}x`, ">= 8x");
const first = ms(find(render, "BM_FirstRender20KB"));
row("Markdown 20 KB, first render (ms)", first.toFixed(3), md20.first_ms,
    `${(md20.first_ms / first).toFixed(1)}x`, "<= 1 ms");
const r20 = ms(find(render, "BM_Render20KB"));
row("Markdown 20 KB, later renders (ms)", r20.toFixed(3), md20.ms_per_render,
    `${(md20.ms_per_render / r20).toFixed(1)}x`, "<= 1 ms");

const exec = bench("executor.json");
for (const [label, ours, bare] of [
  ["small client", "Execute", "BareSpawn"],
  ["256 MiB resident", "ExecuteWith256MiB", "BareSpawnWith256MiB"],
]) {
  const o = ms(exec.find((b) => b.name === ours));
  const b = ms(exec.find((b) => b.name === bare));
  row(`executor per command, ${label} (ms)`, o.toFixed(3), `posix_spawn ${b.toFixed(3)}`,
      `${(o / b).toFixed(2)}x`, "<= 1.1x");
}

// bench/chat_burst_bench.cpp and bench/chat_pty_bench.cpp: name/value lines.
try {
  const burst = keyed(read("chat-burst.txt"));
  row("chat, 100,000-token burst vs the one-shot ask, same stream (ms)",
      `${burst.burst_chat_ms} ms`, `${burst.burst_ask_ms} ms`, `${burst.burst_ratio}x`, "<= 10x");
  row("chat peak, the same reply as 100,000 vs 1,000 tokens (MiB)",
      burst.burst_peak_100000_MiB, burst.burst_peak_1000_MiB,
      `+${burst.burst_peak_difference_MiB} MiB`, "<= 2 MiB apart");
} catch (e) {
  row("chat token burst", "n/a", "", "", "");
}
try {
  const pty = keyed(read("chat-pty.txt"));
  row("chat, Esc to \"Reply cancelled\" on screen during a stream (ms)",
      `${pty.esc_median_ms} (max ${pty.esc_max_ms})`, "", "", "<= 25 ms");
  row("chat first frame, cold cache vs warm (ms)", pty.first_frame_cold_ms,
      pty.first_frame_warm_ms, `${pty.first_frame_ratio}x`, "<= 4x");
  row("chat with a 1 MB transcript, resident (MiB)", pty.memory_transcript_MiB,
      `empty ${pty.memory_empty_MiB}`, "", "<= 24 MiB");
} catch (e) {
  row("chat on a pseudo-terminal", "n/a", "", "", "");
}

const tui = bench("tui.json");
const frame = tui.filter((b) => b.name.startsWith("BM_Frame/1000/"));
for (const b of frame) {
  row(`runtime frame, 1,000 styled lines (${b.name.endsWith("/1") ? "changed" : "unchanged"})`,
      `${(ms(b) * 1000).toFixed(1)} us`, "", "", "");
}
const idle = find(tui, "BM_IdleTimers");
row("runtime idle CPU, timers only", `${idle.cpu_percent.toFixed(2)} %`, "", "", "");

console.log("| Measure | dozurazi | Peer | Ratio | Goal |");
console.log("|---|---|---|---|---|");
for (const r of rows) console.log(`| ${r.what} | ${r.ours} | ${r.peer} | ${r.ratio} | ${r.goal} |`);

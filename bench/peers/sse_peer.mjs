// The reference for the event stream: eventsource-parser plus JSON.parse on
// the same 1,000,000-event file, fed in 4096-byte pieces like the C++ reader.
//   node sse_peer.mjs FILE [write]   prints "events_per_s N"
// With "write", every token's content goes to stdout with its own write, as
// the one-shot ask does.
import { readFileSync, writeSync } from "node:fs";
import { createParser } from "eventsource-parser";

const [file, mode] = process.argv.slice(2);
const bytes = readFileSync(file);
const write = mode === "write";
const chunk = 4096;

function run() {
  let events = 0;
  const parser = createParser({
    onEvent(event) {
      const data = JSON.parse(event.data);
      if (event.event === "token") {
        events++;
        if (write) writeSync(1, data.content);
      }
    },
  });
  const decoder = new TextDecoder();
  for (let at = 0; at < bytes.length; at += chunk) {
    parser.feed(decoder.decode(bytes.subarray(at, at + chunk), { stream: true }));
  }
  return events;
}

run(); // warm-up: let the JIT settle
const runs = write ? 1 : 3;
let best = Infinity;
let events = 0;
for (let i = 0; i < runs; i++) {
  const start = process.hrtime.bigint();
  events = run();
  best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
}
process.stderr.write(`events_per_s ${Math.round(events / best)}\n`);

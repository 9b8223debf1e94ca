// The reference for `chat ask` end to end: Node's fetch posts the chat
// request to the same service, eventsource-parser's stream splits the body
// into events, JSON.parse decodes each, and every token's content goes to
// stdout with a write of its own, into the same pipe as ours.
//   node fetch_peer.mjs BASE_URL      stderr: "events_per_s N" (request to done)
import { writeSync } from "node:fs";
import { EventSourceParserStream } from "eventsource-parser/stream";

const [base] = process.argv.slice(2);

// stdout may be a non-blocking pipe; a full pipe is waited for, not an error.
function writeAll(text) {
  let bytes = Buffer.from(text);
  while (bytes.length > 0) {
    try {
      bytes = bytes.subarray(writeSync(1, bytes));
    } catch (err) {
      if (err.code !== "EAGAIN") throw err;
    }
  }
}

const start = process.hrtime.bigint();
const response = await fetch(`${base}/cli/chat`, {
  method: "POST",
  headers: {
    Authorization: "Bearer vxl_bench",
    "Content-Type": "application/json",
    Accept: "text/event-stream",
    "Cache-Control": "no-cache",
  },
  body: JSON.stringify({ message: "benchmark", cli_mode: true }),
});
if (response.status !== 200) {
  process.stderr.write(`unexpected status ${response.status}\n`);
  process.exit(1);
}
let tokens = 0;
const events = response.body
  .pipeThrough(new TextDecoderStream())
  .pipeThrough(new EventSourceParserStream());
for await (const event of events) {
  const data = JSON.parse(event.data);
  if (event.event === "token") {
    tokens++;
    writeAll(data.content);
  } else if (event.event === "done") {
    break;
  }
}
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
process.stderr.write(`events_per_s ${Math.round(tokens / seconds)}\n`);
process.exit(0);

// The reference for Markdown: marked with marked-terminal 7 at 100 columns on
// the same reply, colour on.
//   node markdown_peer.mjs FILE   prints "first_ms N" and "ms_per_render N"
import { readFileSync } from "node:fs";
import { Marked } from "marked";
import { markedTerminal } from "marked-terminal";

process.env.FORCE_COLOR = "3";
const text = readFileSync(process.argv[2], "utf8");
const marked = new Marked(markedTerminal({ width: 100, reflowText: true }));

let start = process.hrtime.bigint();
marked.parse(text);
const first = Number(process.hrtime.bigint() - start) / 1e6;

const rounds = 20;
start = process.hrtime.bigint();
for (let i = 0; i < rounds; i++) marked.parse(text);
const each = Number(process.hrtime.bigint() - start) / 1e6 / rounds;
process.stderr.write(`first_ms ${first.toFixed(3)}\nms_per_render ${each.toFixed(3)}\n`);

// Writes the inputs both sides of a comparison read, byte for byte the ones
// the C++ benchmarks build in memory (bench/sse_bench.cpp, render_bench.cpp):
//   node inputs.mjs DIR   ->  DIR/sse-1m.txt, DIR/reply-200k.md, DIR/reply-20k.md
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const dir = process.argv[2] ?? ".";
mkdirSync(dir, { recursive: true });

const event = 'event: token\ndata: {"content":"x"}\n\n';
writeFileSync(join(dir, "sse-1m.txt"), event.repeat(1_000_000));

function replyBlock(n) {
  let s = "";
  s += `## Cluster health report ${n}\n`;
  s +=
    "The **payments** service in namespace `prod-eu` is DEGRADED since 09:14 UTC. " +
    "Error rates rose from 0.2% to 4.8% after deploy *v2.31.0*; latency p99 is now " +
    "1.9s against a 400ms objective. Other services remain HEALTHY.\n\n";
  s += "### Findings\n";
  s += "1. Pod `payments-7d9f` restarted 14 times with OOMKilled; memory limit is 512Mi.\n";
  s += "2. The database connection pool is exhausted (RED): 100/100 connections in use.\n";
  s += "3. Upstream `ledger-api` reports WARNING level timeouts on /v1/commit.\n\n";
  s += "| Service | Status | Error rate | p99 latency | Pods |\n";
  s += "|---------|:------:|-----------:|------------:|------|\n";
  s += "| payments | DEGRADED | 4.8% | 1.9s | 6/8 |\n";
  s += "| ledger-api | WARNING | 1.1% | 650ms | 4/4 |\n";
  s += "| checkout | OK | 0.1% | 210ms | 12/12 |\n";
  s += "| auth | HEALTHY | 0.0% | 45ms | 3/3 |\n\n";
  s += "- Roll back to *v2.30.4* with `kubectl rollout undo deploy/payments -n prod-eu`\n";
  s += "- Raise the memory limit to 1Gi and watch the **OOMKilled** count for 30 minutes\n";
  s +=
    "- Check the pool settings: `max_connections` should be at least 200 for this load, " +
    "since each pod opens 25 connections at start-up and keeps them open.\n\n";
  return s;
}

function replyOfSize(bytes) {
  let s = "Here is what I found after checking metrics, logs and traces.\n\n";
  for (let n = 1; s.length < bytes; ++n) s += replyBlock(n);
  return s.slice(0, bytes); // ASCII only, so characters are bytes
}

writeFileSync(join(dir, "reply-200k.md"), replyOfSize(200 * 1024));
writeFileSync(join(dir, "reply-20k.md"), replyOfSize(20 * 1024));

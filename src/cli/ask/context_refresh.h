#pragma once

namespace dozurazi::cli {

// The one-shot ask ends with its answer, killing the version probes still
// running; a tool slower than a quick answer would then never be
// remembered. So the ask hands them to a copy of this program that runs
// detached from it (its own session, no standard streams, nothing the ask's
// caller waits on): it probes the tools again, with the time they need up to
// the background limit, fills the cache and ends. Only one such copy runs at
// a time. On Windows nothing is started.
void StartContextRefresh();

// In that copy, before the command tree: true once the refresh was done (the
// caller then exits with 0); false in every other run.
bool RunContextRefreshIfAsked();

}  // namespace dozurazi::cli

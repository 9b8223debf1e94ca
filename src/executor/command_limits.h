#pragma once

#include "core/process/process.h"

namespace dozurazi::executor {

// Gives a service-requested command the resource limits it starts with, so
// that a read that runs away (`sort /dev/zero`, a spill of temporary files)
// stops by itself instead of taking the machine's memory or disk.
//
// On Linux, as resource limits (ProcessOptions::limits):
// - data segment (RLIMIT_DATA) 1 GiB: the kubectl, terraform, aws and gcloud
//   installed here peak at 46-67 MiB resident on their everyday reads. The
//   address-space limit (RLIMIT_AS) is not used: Go programs reserve address
//   space up front and kubectl and terraform die at start-up under 512 MiB of
//   it, while the data limit counts only writable memory actually mapped;
// - file size (RLIMIT_FSIZE) 128 MiB per file written;
// - CPU time (RLIMIT_CPU) 60 s, the command's whole time limit, then 5 s
//   more before the kernel kills it outright;
// - core size (RLIMIT_CORE) 0: a crashing tool leaves no memory image behind.
//
// On Windows, as limits of the run's job object: 1 GiB of committed memory
// and 60 s of user CPU time per process (ProcessOptions::memory_limit_bytes
// and cpu_limit_seconds). Windows has no per-file size limit and writes no
// core files (a crash in the job ends the process without a dump).
void SetCommandLimits(core::ProcessOptions& options);

}  // namespace dozurazi::executor

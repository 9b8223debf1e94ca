#pragma once

// The per-run supervisor of RunProcess.
//
// RunProcess starts the supervisor with clone(CLONE_VM | CLONE_VFORK): a
// process of its own (so it can be the child subreaper of the command and
// have its own descriptor table) that shares our memory while the calling
// thread sleeps until it exits, exactly as a vfork child does. It therefore
// may run ordinary code (allocate, lock, use errno) in the calling thread's
// stead, without the cost of copying the client's page tables that fork
// would have. Every other thread of the client keeps running meanwhile, so
// the supervisor touches nothing but this record, the context and its own
// descriptors.

#include <cstddef>

#include "core/context.h"
#include "core/error.h"
#include "core/process/process.h"

namespace dozurazi::core::process_detail {

struct SupervisedRun {
  const Context* ctx = nullptr;
  const ProcessOptions* options = nullptr;
  int wake_fd = -1;  // becomes readable when `ctx` ends
  Result<ProcessResult> result = Fail("the supervisor did not run");
};

// The supervisor's body: clone's entry point, with a SupervisedRun.
int SuperviseRun(void* run);

// A stack for a clone child, mapped on demand (only touched pages cost
// memory) above a guard page, so an overflow faults instead of writing into
// the client's memory; unmapped on every way out, after the child is gone.
class CloneStack {
 public:
  explicit CloneStack(size_t size);
  ~CloneStack();
  CloneStack(const CloneStack&) = delete;
  CloneStack& operator=(const CloneStack&) = delete;
  // Null when the stack could not be mapped (errno tells why).
  char* top() const { return base_ ? base_ + size_ : nullptr; }

 private:
  char* base_ = nullptr;
  size_t size_ = 0;
};

// clone(fn, stack_top, CLONE_VM | CLONE_VFORK | SIGCHLD, arg): a child that
// shares our memory while the calling thread sleeps until it execs or
// exits. Returns its pid, or -1 with errno.
int CloneSharingMemory(int (*fn)(void*), char* stack_top, void* arg);

}  // namespace dozurazi::core::process_detail

#pragma once

// The kernel's wall around one command: what the command's own child sets up
// after its resource limits and before exec, so the client itself is never
// confined. On Linux:
// - no new privileges, and every capability dropped (bounding, ambient,
//   effective, permitted, inheritable), so the wall binds for root too;
// - Landlock at the best version the kernel offers: the file system is
//   read, written or executed only beneath the paths granted here (every
//   right the version knows is handled), TCP bind and connect refused when
//   `no_network` (version 4), and signals and abstract unix sockets scoped
//   to the command's own processes (version 6);
// - with `no_network`, a seccomp filter that refuses socket() for the inet,
//   inet6, packet and netlink families, and io_uring, whose requests would
//   make sockets without that system call.
// A part the kernel lacks is left out; ConfinementSupport says which.

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"

namespace dozurazi::core {

enum class PathAccess {
  kList,  // list folders beneath the path, open no file
  kRead,  // read, list and execute beneath the path
};

struct PathGrant {
  std::string path;
  PathAccess access = PathAccess::kRead;
};

// A finished Landlock ruleset of read grants, with the network and scope
// rules: made once in the client and shared by every command whose reads
// are the same, because making it costs a system call or two per grant (a
// few hundred microseconds for the tree cut around the stores). Each command
// then gets a second, small layer of its own for what it may write, so
// reads are decided by this layer and writes by that one.
class ReadLayer {
 public:
  ReadLayer(const ReadLayer&) = delete;
  ReadLayer& operator=(const ReadLayer&) = delete;
  ~ReadLayer();
  int fd() const { return fd_; }

  // Nothing (and no error) when the kernel has no Landlock; a path that
  // cannot be opened is left out.
  static Result<std::shared_ptr<const ReadLayer>> Make(const std::vector<PathGrant>& grants,
                                                       bool no_network);

 private:
  explicit ReadLayer(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct Confinement {
  // The reads, network and scopes; null leaves reads open (no Landlock).
  std::shared_ptr<const ReadLayer> reads;
  // The only places written beneath (folders, or single files such as the
  // null device); made into the run's own layer by the supervisor.
  std::vector<std::string> writable;
  // The socket filter, beside the network rules in `reads`.
  bool no_network = false;
};
// What the running kernel gives of the wall.
struct ConfinementSupport {
  int landlock_abi = 0;         // 0: no Landlock
  bool seccomp_filter = false;  // seccomp filters for this architecture
  bool no_new_privileges = false;
  int last_capability = 63;  // the highest capability number it knows

  bool Files() const { return landlock_abi >= 1; }
  bool Network() const { return landlock_abi >= 4 && seccomp_filter; }
  bool Signals() const { return landlock_abi >= 6; }
  bool Capabilities() const { return no_new_privileges; }
};

// Asked of the kernel once, then remembered; the client asks before its
// first run, so the supervisor only reads it.
const ConfinementSupport& KernelConfinementSupport();

}  // namespace dozurazi::core

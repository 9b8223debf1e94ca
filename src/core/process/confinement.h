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

#include <string>
#include <vector>

namespace dozurazi::core {

enum class PathAccess {
  kList,       // list folders beneath the path, open no file
  kRead,       // read, list and execute beneath the path
  kReadWrite,  // also create, write, truncate, rename and remove beneath it
};

struct PathGrant {
  std::string path;
  PathAccess access = PathAccess::kRead;
};

struct Confinement {
  // The only file system access the command has. A path that cannot be
  // opened when the run starts is left out.
  std::vector<PathGrant> paths;
  bool no_network = false;
};

// What the running kernel gives of the wall.
struct ConfinementSupport {
  int landlock_abi = 0;         // 0: no Landlock
  bool seccomp_filter = false;  // seccomp filters for this architecture
  bool no_new_privileges = false;

  bool Files() const { return landlock_abi >= 1; }
  bool Network() const { return landlock_abi >= 4 && seccomp_filter; }
  bool Signals() const { return landlock_abi >= 6; }
  bool Capabilities() const { return no_new_privileges; }
};

// Asked of the kernel once, then remembered.
const ConfinementSupport& KernelConfinementSupport();

}  // namespace dozurazi::core

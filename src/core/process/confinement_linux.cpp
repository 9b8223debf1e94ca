#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "core/process/confinement_plan.h"
#include "core/process/landlock_abi.h"

namespace dozurazi::core {
namespace {

namespace ll = landlock;

#if defined(__x86_64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
constexpr bool kHaveFilter = true;
#elif defined(__aarch64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
constexpr bool kHaveFilter = true;
#else
constexpr uint32_t kAuditArch = 0;
constexpr bool kHaveFilter = false;
#endif

// x32 system calls on x86_64 carry this bit; they would reach socket()
// under another number.
constexpr uint32_t kX32Bit = 0x40000000;

// The socket filter: a foreign architecture or x32 call ends the process,
// io_uring looks absent (programs fall back to plain calls), and socket()
// for the network families is refused as Landlock refuses.
constexpr sock_filter kSocketFilter[] = {
    /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
    /* 2 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    /* 3 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    /* 4 */ BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kX32Bit, 0, 1),
    /* 5 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_io_uring_setup, 0, 1),
    /* 7 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
    /* 8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 5),
    // The family is an int: the low half of the first argument.
    /* 9 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
    /* 10 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET, 4, 0),
    /* 11 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 3, 0),
    /* 12 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_PACKET, 2, 0),
    /* 13 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 1, 0),
    /* 14 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    /* 15 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
};
static_assert(offsetof(seccomp_data, args[0]) == 16, "the family is read as the low word");

int LastCapability() {
  process_detail::Fd fd(
      static_cast<int>(process_detail::raw_io::Open("/proc/sys/kernel/cap_last_cap", O_RDONLY)));
  char text[16] = {};
  if (!fd || process_detail::raw_io::Read(fd.get(), text, sizeof text - 1) <= 0) return 63;
  int value = std::atoi(text);
  return value > 0 && value < 64 ? value : 63;
}

ConfinementSupport Probe() {
  ConfinementSupport s;
  long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, ll::kCreateRulesetVersion);
  s.landlock_abi = abi > 0 ? static_cast<int>(abi) : 0;
  uint32_t action = SECCOMP_RET_ERRNO;
  s.seccomp_filter =
      kHaveFilter && ::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
  s.no_new_privileges = ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) >= 0;
  s.last_capability = LastCapability();
  return s;
}

// The read layer handles reading, listing and executing, and reparenting
// (which every layer refuses unless it handles and grants it): granted
// beneath "/" here, it is left to the write layer to decide.
uint64_t ReadRightsHandled(int abi) {
  uint64_t rights = ll::kFsReadFile | ll::kFsReadDir | ll::kFsExecute;
  if (abi >= 2) rights |= ll::kFsRefer;
  return rights;
}

// Everything else the version knows: writing, truncating, making and
// removing of each kind, reparenting, device ioctl.
uint64_t WriteRightsHandled(int abi) {
  return ll::FsRightsOf(abi) & ~(ll::kFsReadFile | ll::kFsReadDir | ll::kFsExecute);
}

uint64_t ReadRightsFor(PathAccess access, int abi) {
  uint64_t rights = ll::kFsReadDir;
  if (abi >= 2) rights |= ll::kFsRefer;
  if (access == PathAccess::kRead) rights |= ll::kFsReadFile | ll::kFsExecute;
  return rights;
}

// Opens `path` as an O_PATH descriptor and grants it `rights` (cut to what
// a file may carry when it is not a folder). A grant the kernel will not
// take is access the command goes without. Raw calls only: the supervisor
// makes the write layer.
void AddPathRule(int ruleset, const char* path, uint64_t rights) {
  process_detail::Fd fd(static_cast<int>(process_detail::raw_io::Open(path, O_PATH)));
  if (!fd) return;  // gone since the plan was made: nothing to grant
  struct stat st {};
  if (::syscall(SYS_fstat, fd.get(), &st) != 0) return;
  ll::PathBeneathAttr rule;
  rule.allowed_access = S_ISDIR(st.st_mode) ? rights : rights & ll::kFsFileRights;
  rule.parent_fd = fd.get();
  ::syscall(SYS_landlock_add_rule, ruleset, ll::kRulePathBeneath, &rule, 0u);
}

long MakeRuleset(const ll::RulesetAttr& attr, int abi) {
  return ::syscall(SYS_landlock_create_ruleset, &attr, ll::RulesetAttrSize(abi), 0u);
}

}  // namespace

const ConfinementSupport& KernelConfinementSupport() {
  static const ConfinementSupport support = Probe();
  return support;
}

ReadLayer::~ReadLayer() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::shared_ptr<const ReadLayer>> ReadLayer::Make(const std::vector<PathGrant>& grants,
                                                         bool no_network) {
  const int abi = KernelConfinementSupport().landlock_abi;
  if (abi < 1) return std::shared_ptr<const ReadLayer>();
  ll::RulesetAttr attr;
  attr.handled_access_fs = ReadRightsHandled(abi);
  if (no_network && abi >= 4) attr.handled_access_net = ll::kNetBindTcp | ll::kNetConnectTcp;
  if (abi >= 6) attr.scoped = ll::kScopeAbstractUnixSocket | ll::kScopeSignal;
  long fd = MakeRuleset(attr, abi);
  if (fd < 0) return Fail("making the Landlock ruleset: " + std::string(std::strerror(errno)));
  // Closed through the C library like every descriptor of the client's.
  int owned = ::fcntl(static_cast<int>(fd), F_DUPFD_CLOEXEC, 3);
  process_detail::raw_io::Close(static_cast<int>(fd));
  if (owned < 0) return Fail("making the Landlock ruleset: " + std::string(std::strerror(errno)));
  std::shared_ptr<const ReadLayer> layer(new ReadLayer(owned));
  for (const PathGrant& grant : grants) {
    AddPathRule(owned, grant.path.c_str(), ReadRightsFor(grant.access, abi));
  }
  return layer;
}

namespace process_detail {

Result<ConfinementPlan> PrepareConfinement(const Confinement& confinement) {
  const int abi = KernelConfinementSupport().landlock_abi;
  ConfinementPlan plan;
  plan.active = true;
  plan.seccomp = confinement.no_network && KernelConfinementSupport().seccomp_filter;
  plan.last_capability = KernelConfinementSupport().last_capability;
  if (confinement.reads) plan.reads = confinement.reads->fd();
  if (abi < 1) return plan;
  ll::RulesetAttr attr;
  attr.handled_access_fs = WriteRightsHandled(abi);
  long ruleset = MakeRuleset(attr, abi);
  if (ruleset < 0) return Fail("making the Landlock ruleset: " + std::string(std::strerror(errno)));
  plan.writes.reset(static_cast<int>(ruleset));
  for (const std::string& path : confinement.writable) {
    AddPathRule(plan.writes.get(), path.c_str(), attr.handled_access_fs);
  }
  return plan;
}

long ApplyConfinement(const ConfinementPlan& plan) {
  if (!plan.active) return 0;
  if (::syscall(SYS_prctl, PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  // Root's powers go first, while the right to drop them (CAP_SETPCAP) is
  // still held; without it (an ordinary user) there is nothing to drop from
  // the bounding set, and no new privileges keeps exec from granting any.
  constexpr unsigned long kNoRoot = SECBIT_NOROOT | SECBIT_NOROOT_LOCKED | SECBIT_NO_SETUID_FIXUP |
                                    SECBIT_NO_SETUID_FIXUP_LOCKED | SECBIT_KEEP_CAPS_LOCKED |
                                    SECBIT_NO_CAP_AMBIENT_RAISE |
                                    SECBIT_NO_CAP_AMBIENT_RAISE_LOCKED;
  if (::syscall(SYS_prctl, PR_SET_SECUREBITS, kNoRoot, 0, 0, 0) != 0 && errno != EPERM) return -1;
  for (int cap = 0; cap <= plan.last_capability; ++cap) {
    if (::syscall(SYS_prctl, PR_CAPBSET_DROP, cap, 0, 0, 0) == 0) continue;
    if (errno == EPERM) break;
    if (errno != EINVAL) return -1;
  }
  ::syscall(SYS_prctl, PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[2] = {};
  if (::syscall(SYS_capset, &header, none) != 0) return -1;

  if (plan.reads >= 0 && ::syscall(SYS_landlock_restrict_self, plan.reads, 0u) != 0) return -1;
  if (plan.writes && ::syscall(SYS_landlock_restrict_self, plan.writes.get(), 0u) != 0) return -1;
  if (plan.seccomp) {
    sock_fprog program{static_cast<unsigned short>(sizeof kSocketFilter / sizeof kSocketFilter[0]),
                       const_cast<sock_filter*>(kSocketFilter)};
    if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0u, &program) != 0) return -1;
  }
  return 0;
}

}  // namespace process_detail
}  // namespace dozurazi::core

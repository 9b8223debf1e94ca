#pragma once

// The Landlock interface as the kernel defines it, spelled here because the
// system headers we build against know only its first two versions. The
// interface is stable and versioned: each version adds bits and fields, and a
// kernel accepts a structure that is shorter than its own. The names follow
// the kernel's, with our own prefix so they never clash with a newer header.

#include <cstdint>

namespace dozurazi::core::landlock {

// landlock_create_ruleset's flag that asks for the version instead.
inline constexpr uint32_t kCreateRulesetVersion = 1u << 0;

// landlock_add_rule's rule types.
inline constexpr int kRulePathBeneath = 1;
inline constexpr int kRuleNetPort = 2;  // version 4

// File system rights. Version 1 knows bits 0-12.
inline constexpr uint64_t kFsExecute = 1ull << 0;
inline constexpr uint64_t kFsWriteFile = 1ull << 1;
inline constexpr uint64_t kFsReadFile = 1ull << 2;
inline constexpr uint64_t kFsReadDir = 1ull << 3;
inline constexpr uint64_t kFsRemoveDir = 1ull << 4;
inline constexpr uint64_t kFsRemoveFile = 1ull << 5;
inline constexpr uint64_t kFsMakeChar = 1ull << 6;
inline constexpr uint64_t kFsMakeDir = 1ull << 7;
inline constexpr uint64_t kFsMakeReg = 1ull << 8;
inline constexpr uint64_t kFsMakeSock = 1ull << 9;
inline constexpr uint64_t kFsMakeFifo = 1ull << 10;
inline constexpr uint64_t kFsMakeBlock = 1ull << 11;
inline constexpr uint64_t kFsMakeSym = 1ull << 12;
inline constexpr uint64_t kFsRefer = 1ull << 13;     // version 2
inline constexpr uint64_t kFsTruncate = 1ull << 14;  // version 3
inline constexpr uint64_t kFsIoctlDev = 1ull << 15;  // version 5

// Network rights, version 4.
inline constexpr uint64_t kNetBindTcp = 1ull << 0;
inline constexpr uint64_t kNetConnectTcp = 1ull << 1;

// Scopes, version 6.
inline constexpr uint64_t kScopeAbstractUnixSocket = 1ull << 0;
inline constexpr uint64_t kScopeSignal = 1ull << 1;

// struct landlock_ruleset_attr, with the fields of version 4 and 6.
struct RulesetAttr {
  uint64_t handled_access_fs = 0;
  uint64_t handled_access_net = 0;  // version 4
  uint64_t scoped = 0;              // version 6
};

// struct landlock_path_beneath_attr: packed in the kernel's definition.
struct __attribute__((packed)) PathBeneathAttr {
  uint64_t allowed_access = 0;
  int32_t parent_fd = -1;
};

// struct landlock_net_port_attr, version 4.
struct NetPortAttr {
  uint64_t allowed_access = 0;
  uint64_t port = 0;
};

// The file system rights a version handles.
inline constexpr uint64_t FsRightsOf(int abi) {
  uint64_t rights = (1ull << 13) - 1;
  if (abi >= 2) rights |= kFsRefer;
  if (abi >= 3) rights |= kFsTruncate;
  if (abi >= 5) rights |= kFsIoctlDev;
  return rights;
}

// The rights a rule on a file (not a folder) may carry.
inline constexpr uint64_t kFsFileRights =
    kFsExecute | kFsWriteFile | kFsReadFile | kFsTruncate | kFsIoctlDev;

// The size of RulesetAttr a version reads: older kernels refuse fields
// they do not know, so the structure is cut to the version's length.
inline constexpr unsigned long RulesetAttrSize(int abi) {
  if (abi >= 6) return sizeof(RulesetAttr);
  if (abi >= 4) return 2 * sizeof(uint64_t);
  return sizeof(uint64_t);
}

}  // namespace dozurazi::core::landlock

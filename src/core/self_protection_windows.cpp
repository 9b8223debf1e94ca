// What Windows offers in place of "not dumpable, no core file":
// - no crash dialog and no Windows Error Reporting for our faults
//   (SEM_NOGPFAULTERRORBOX; the mode is inherited by the commands we start,
//   which then crash without a dialog waiting for a click as well);
// - should error reporting run anyway, it leaves the heap, where the token
//   lives, out of its report (WerSetFlags);
// - the process's own access list lets other processes of the same user only
//   wait for us, see our name and end us: they can no longer read or write our
//   memory, debug us, inject a thread or make a dump (Task Manager's "Create
//   dump file" included), and an "owner rights" entry keeps them from
//   rewriting that list. A process with the debug privilege (an elevated
//   administrator) still can: the system has no protection from those for an
//   ordinary program.
// The per-user exclusion list of error reporting (WerAddExcludedApplication)
// is left alone: it is a lasting registry setting, not one for this run.
#include <aclapi.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/self_protection.h"
#include "core/wide_text.h"

// The toolchain's werapi.h does not compile on its own, and kernel32 exports
// the one call needed.
extern "C" HRESULT WINAPI WerSetFlags(DWORD flags);

namespace dozurazi::core {
namespace {

constexpr DWORD kReportWithoutHeap = 1;  // WER_FAULT_REPORTING_FLAG_NOHEAP

Status Failed(const std::string& step, DWORD code) {
  return Fail(step + ": " + SystemErrorText(code));
}

struct SidFree {
  void operator()(void* sid) const { FreeSid(sid); }
};

Status RestrictProcessAccess() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return Failed("reading the process token", GetLastError());
  }
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user_info(size);
  const bool read =
      size != 0 && GetTokenInformation(token, TokenUser, user_info.data(), size, &size);
  const DWORD read_error = GetLastError();
  CloseHandle(token);
  if (!read) return Failed("reading the process token", read_error);
  PSID user = reinterpret_cast<const TOKEN_USER*>(user_info.data())->User.Sid;

  SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY;
  PSID owner_rights_sid = nullptr;
  if (!AllocateAndInitializeSid(&creator, 1, SECURITY_CREATOR_OWNER_RIGHTS_RID, 0, 0, 0, 0, 0, 0, 0,
                                &owner_rights_sid)) {
    return Failed("making the owner rights identity", GetLastError());
  }
  std::unique_ptr<void, SidFree> owner_rights(owner_rights_sid);

  const DWORD acl_size = sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) +
                         GetLengthSid(user) + GetLengthSid(owner_rights.get());
  std::vector<unsigned char> acl_buffer(acl_size);
  auto* acl = reinterpret_cast<ACL*>(acl_buffer.data());
  if (!InitializeAcl(acl, acl_size, ACL_REVISION) ||
      !AddAccessAllowedAce(acl, ACL_REVISION,
                           SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                           user) ||
      !AddAccessAllowedAce(acl, ACL_REVISION, READ_CONTROL, owner_rights.get())) {
    return Failed("building the process access list", GetLastError());
  }
  const DWORD set = SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, acl, nullptr);
  if (set != ERROR_SUCCESS) return Failed("restricting access to the process", set);
  return {};
}

}  // namespace

Status ProtectThisProcess() {
  SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
               SEM_NOOPENFILEERRORBOX);
  // Each step is worth having without the others, so a failure stops none.
  Status result;
  if (HRESULT hr = WerSetFlags(kReportWithoutHeap); FAILED(hr)) {
    result = Failed("keeping the heap out of error reports", static_cast<DWORD>(hr));
  }
  if (Status restricted = RestrictProcessAccess(); !restricted && result) result = restricted;
  return result;
}

}  // namespace dozurazi::core

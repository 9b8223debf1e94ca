#include "core/process/low_integrity_token_windows.h"

#include <vector>

#include "core/wide_text.h"

namespace dozurazi::core {
namespace {

Error LastError(const std::string& step) {
  return Error(step + ": " + SystemErrorText(::GetLastError()));
}

// Every privilege of `token` but SeChangeNotifyPrivilege, without which
// walking a path checks every folder on it.
std::vector<LUID_AND_ATTRIBUTES> PrivilegesToDrop(HANDLE token) {
  DWORD size = 0;
  ::GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::vector<LUID_AND_ATTRIBUTES> drop;
  if (size == 0 || !::GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
    return drop;
  }
  LUID change_notify{};
  ::LookupPrivilegeValueW(nullptr, SE_CHANGE_NOTIFY_NAME, &change_notify);
  const auto* held = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < held->PrivilegeCount; ++i) {
    const LUID& luid = held->Privileges[i].Luid;
    if (luid.LowPart == change_notify.LowPart && luid.HighPart == change_notify.HighPart) continue;
    drop.push_back({luid, 0});
  }
  return drop;
}

}  // namespace

Result<UniqueHandle> MakeLowIntegrityToken() {
  HANDLE own = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(),
                          TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY, &own)) {
    return Fail(LastError("reading this process's token"));
  }
  UniqueHandle own_token(own);

  // An elevated client must not hand its administrators group on: as a
  // deny-only group it still denies, and never grants. A group the token
  // lacks is ignored.
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                  0, 0, 0, 0, 0, &administrators)) {
    return Fail(LastError("making the command's token"));
  }
  SID_AND_ATTRIBUTES deny_only{};
  deny_only.Sid = administrators;
  // The flag takes every privilege but walking folders away; they are named
  // as well, for systems that honour the list and not the flag.
  std::vector<LUID_AND_ATTRIBUTES> privileges = PrivilegesToDrop(own_token.get());
  HANDLE restricted = nullptr;
  BOOL made = ::CreateRestrictedToken(
      own_token.get(), DISABLE_MAX_PRIVILEGE, 1, &deny_only, static_cast<DWORD>(privileges.size()),
      privileges.empty() ? nullptr : privileges.data(), 0, nullptr, &restricted);
  ::FreeSid(administrators);
  if (!made) return Fail(LastError("making the command's token"));
  UniqueHandle token(restricted);

  SID_IDENTIFIER_AUTHORITY mandatory = SECURITY_MANDATORY_LABEL_AUTHORITY;
  PSID low = nullptr;
  if (!::AllocateAndInitializeSid(&mandatory, 1, SECURITY_MANDATORY_LOW_RID, 0, 0, 0, 0, 0, 0, 0,
                                  &low)) {
    return Fail(LastError("making the command's token"));
  }
  TOKEN_MANDATORY_LABEL label{};
  label.Label.Sid = low;
  label.Label.Attributes = SE_GROUP_INTEGRITY;
  BOOL set = ::SetTokenInformation(token.get(), ::TokenIntegrityLevel, &label,
                                   sizeof label + ::GetLengthSid(low));
  ::FreeSid(low);
  if (!set) return Fail(LastError("lowering the command's integrity level"));
  return token;
}

std::optional<DWORD> IntegrityLevelOf(HANDLE token) {
  DWORD size = 0;
  ::GetTokenInformation(token, ::TokenIntegrityLevel, nullptr, 0, &size);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> buffer(size);
  if (!::GetTokenInformation(token, ::TokenIntegrityLevel, buffer.data(), size, &size)) {
    return std::nullopt;
  }
  PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
  if (!::IsValidSid(sid) || *::GetSidSubAuthorityCount(sid) == 0) return std::nullopt;
  return *::GetSidSubAuthority(sid, *::GetSidSubAuthorityCount(sid) - 1u);
}

}  // namespace dozurazi::core

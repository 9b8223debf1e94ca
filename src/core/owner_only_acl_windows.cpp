#include "core/owner_only_acl_windows.h"

#include "core/wide_text.h"

namespace dozurazi::core {

Result<std::vector<unsigned char>> CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return Fail("reading the process token: " + SystemErrorText(GetLastError()));
  }
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  bool ok = size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  DWORD error = GetLastError();
  CloseHandle(token);
  if (!ok) return Fail("reading the process token: " + SystemErrorText(error));
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  if (!IsValidSid(sid)) return Fail("reading the process token: no valid user");
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(bytes, bytes + GetLengthSid(sid));
}

Result<OwnerOnlySecurity> OwnerOnlySecurity::Make(Kind kind) {
  auto sid = CurrentUserSid();
  if (!sid) return Fail(sid.error());
  OwnerOnlySecurity security;
  security.sid_ = std::move(*sid);
  PSID user = security.sid_.data();
  const DWORD acl_size = static_cast<DWORD>(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) -
                                            sizeof(DWORD) + security.sid_.size());
  security.acl_.resize(acl_size);
  auto* acl = reinterpret_cast<ACL*>(security.acl_.data());
  const DWORD inherit = kind == Kind::kFolder ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
  if (!InitializeAcl(acl, acl_size, ACL_REVISION) ||
      !AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, user)) {
    return Fail("building an owner-only ACL: " + SystemErrorText(GetLastError()));
  }
  return security;
}

SECURITY_ATTRIBUTES* OwnerOnlySecurity::Attributes() {
  // Built here rather than once: the descriptor points at this object's own
  // buffers, which may have moved since Make.
  InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION);
  // The user owns what is made even when the token's default owner is the
  // Administrators group (an elevated administrator).
  SetSecurityDescriptorOwner(&descriptor_, sid_.data(), FALSE);
  SetSecurityDescriptorDacl(&descriptor_, TRUE, reinterpret_cast<ACL*>(acl_.data()), FALSE);
  SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  attributes_ = {sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE};
  return &attributes_;
}

}  // namespace dozurazi::core

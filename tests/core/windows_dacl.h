#pragma once

// Windows-only test helpers: reading a file's or folder's DACL back and
// checking it is owner-only.

#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/owner_only_acl_windows.h"
#include "core/wide_text.h"

namespace dozurazi::testing {

struct Dacl {
  bool is_protected = false;
  struct Entry {
    int type;
    int flags;
    std::string sid;  // "S-1-5-21-..."
  };
  std::vector<Entry> entries;
};

inline std::string SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "?";
  std::string out = core::Narrow(text);
  LocalFree(text);
  return out;
}

inline Dacl ReadDacl(const std::filesystem::path& path) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  Dacl out;
  DWORD error = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, &acl, nullptr, &descriptor);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS)) << path;
  if (error != ERROR_SUCCESS) return out;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  out.is_protected = (control & SE_DACL_PROTECTED) != 0;
  for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(acl, i, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    out.entries.push_back({allowed->Header.AceType, allowed->Header.AceFlags,
                           SidText(reinterpret_cast<PSID>(&allowed->SidStart))});
  }
  LocalFree(descriptor);
  return out;
}

inline std::string CurrentUser() {
  auto sid = core::CurrentUserSid();
  EXPECT_TRUE(sid);
  return sid ? SidText(sid->data()) : "";
}

inline bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

inline constexpr int kFolderInheritance = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// The user alone: one entry allowing the current user (inherited by what is
// made inside when `inherit_flags` say so), none for Everyone (S-1-1-0),
// Users (S-1-5-32-545) or anyone else, nothing inherited from above.
inline void ExpectOwnerOnly(const std::filesystem::path& path, int inherit_flags) {
  Dacl dacl = ReadDacl(path);
  const std::string user = CurrentUser();
  if (UnderWine()) {
    // Wine keeps no DACL: it shows one made from the file's Unix mode, with
    // an entry for SYSTEM on every file. What it does show is whether anyone
    // but the user (and the system) is let in.
    ASSERT_FALSE(dacl.entries.empty()) << path;
    for (const Dacl::Entry& entry : dacl.entries) {
      EXPECT_TRUE(entry.sid == user || entry.sid == "S-1-5-18") << path << ": " << entry.sid;
      if (entry.sid == user) {
        EXPECT_EQ(entry.flags, inherit_flags) << path;
      }
    }
    return;
  }
  EXPECT_TRUE(dacl.is_protected) << path;
  ASSERT_EQ(dacl.entries.size(), 1u) << path;
  EXPECT_EQ(dacl.entries[0].type, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(dacl.entries[0].sid, user);
  EXPECT_EQ(dacl.entries[0].flags, inherit_flags);
}

// Sets (or with nullopt removes) a variable of the process for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, std::optional<std::wstring> value) : name_(name) {
    std::wstring buffer(32768, L'\0');
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND) saved_ = buffer.substr(0, n);
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() { SetEnvironmentVariableW(name_, saved_ ? saved_->c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> saved_;
};

// A fresh folder under the temporary folder, removed at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              (name + "-" + std::to_string(GetCurrentProcessId()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  // The path as UTF-8 text, as the program's own functions take it.
  std::string Text(const std::filesystem::path& relative = {}) const {
    return core::Narrow((relative.empty() ? path_ : path_ / relative).wstring());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace dozurazi::testing

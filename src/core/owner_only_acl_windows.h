#pragma once

// Windows-only: the owner-only security descriptor, the equivalent of mode
// 0600 for a file and 0700 for a folder. Files and folders made with it grant
// the current user full access and nobody else anything: its DACL holds one
// entry, for the user of this process's token, and is protected, so nothing
// is inherited from the folder above.
//
// Windows users may open a file by its path without the right to traverse
// the folders above it (the "bypass traverse checking" privilege every user
// holds), so a private folder does not by itself hide what is inside it: a
// folder's one entry is therefore inherited by the files and folders later
// made in it.

#include <windows.h>

#include <vector>

#include "core/error.h"

namespace dozurazi::core {

class OwnerOnlySecurity {
 public:
  enum class Kind { kFile, kFolder };

  static Result<OwnerOnlySecurity> Make(Kind kind);

  // For CreateFileW and CreateDirectoryW; valid while this object lives and
  // is not moved.
  SECURITY_ATTRIBUTES* Attributes();

 private:
  OwnerOnlySecurity() = default;

  std::vector<unsigned char> sid_;
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

// The SID of the user this process runs as, from its token.
Result<std::vector<unsigned char>> CurrentUserSid();

}  // namespace dozurazi::core

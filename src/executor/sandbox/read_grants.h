#pragma once

// Landlock only grants, so "everything but the stores" is granted as the
// tree cut around them: each folder on the way down to a store is listed at
// run time and each of its entries granted except the store itself and the
// folders that lead to another one. Symbolic links are never granted (what
// they point at is granted, or not, where it really lives), and a store is
// cut where it really lives, so no link leads around the cut.

#include <string>
#include <vector>

namespace dozurazi::executor {

// The paths to grant read on: the whole tree from "/" less `denied`
// (absolute paths; those that do not exist are ignored). Listing is granted
// on the whole tree apart from these (a folder on the way to a store could
// not be listed otherwise), so a store's file names may be listed, their
// contents never read.
std::vector<std::string> ReadGrantsAround(const std::vector<std::string>& denied);

}  // namespace dozurazi::executor

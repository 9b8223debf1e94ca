#pragma once

// The read layer of each route, made once per client and made again only
// when a folder it was cut from changes: every folder on the way to a store
// (existing or not) is stamped, so a store that appears, moves or becomes a
// link, or an entry that is replaced, gives a fresh cut before the next
// command.

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/process/confinement.h"

namespace dozurazi::executor {

// The layer for reads around `denied` (with no network when `no_network`),
// shared by every caller that asks for the same; thread-safe.
core::Result<std::shared_ptr<const core::ReadLayer>> SharedReadLayer(
    const std::vector<std::string>& denied, bool no_network);

}  // namespace dozurazi::executor

#pragma once

#include "core/files/file_stamp.h"

namespace dozurazi::config {

// Whether the user's session bus, where a Secret Service is reached, plainly
// cannot be there: DBUS_SESSION_BUS_ADDRESS names a single socket path that
// does not exist, or it is unset while $XDG_RUNTIME_DIR/bus does not exist
// and no display could start one. Then the keyring cannot answer, and its
// library (with GLib) is not loaded just to learn that. Any other address
// is left for the library to try.
bool SessionBusIsAbsent(const core::EnvLookup& env);

}  // namespace dozurazi::config

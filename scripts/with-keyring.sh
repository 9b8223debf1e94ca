#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked keyring.
set -euo pipefail
if [ -z "${DOZURAZI_IN_KEYRING_SESSION:-}" ] && command -v dbus-run-session >/dev/null; then
  export DOZURAZI_IN_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi
exec "$@"

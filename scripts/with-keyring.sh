#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked keyring, so
# the keyring tests exercise a real Secret Service without touching the
# user's own session or keyrings.
set -euo pipefail
if [ -z "${DOZURAZI_IN_KEYRING_SESSION:-}" ] && command -v dbus-run-session >/dev/null; then
  export DOZURAZI_IN_KEYRING_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

keyring_pid=
if [ -n "${DOZURAZI_IN_KEYRING_SESSION:-}" ] && command -v gnome-keyring-daemon >/dev/null; then
  # A throwaway data folder: the daemon creates a fresh "login" keyring there
  # with a known password instead of opening the user's real one.
  keyring_home=$(mktemp -d)
  export XDG_DATA_HOME="$keyring_home/data"
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$keyring_home/run}"
  mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # --unlock reads the password from stdin, creates and unlocks the login
  # keyring; --start then enables the secrets component for this session.
  eval "$(printf 'pass' | gnome-keyring-daemon --unlock --components=secrets)"
  eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)"
  export GNOME_KEYRING_CONTROL
  keyring_pid=${GNOME_KEYRING_PID:-}
  export DOZURAZI_KEYRING_READY=1
fi

status=0
"$@" || status=$?
if [ -n "$keyring_pid" ]; then kill "$keyring_pid" 2>/dev/null || true; fi
if [ -n "${keyring_home:-}" ]; then rm -rf "$keyring_home"; fi
exit "$status"

#!/usr/bin/env bash
# Installs the Debian packages of the named sets (apt-get), only those missing.
#   scripts/install-deps.sh            build only: what compiling the program needs
#   scripts/install-deps.sh build test what the tests add (the mock service,
#                                      the keyring, tmux, the shells, packaging)
#   scripts/install-deps.sh build package   what `cpack` needs for the .deb
#   scripts/install-deps.sh all        every set, as CI does
# Sets: build, test, package, lint (format, tidy), fuzz (clang), bench, windows.
set -euo pipefail

# md4c parses the replies' Markdown; its HTML renderer's package carries the
# table of named character references the renderer decodes with.
declare -A sets=(
  # ccache is optional for a build, but every build uses it when present.
  [build]="build-essential cmake ninja-build pkg-config ccache
    libcurl4-openssl-dev nlohmann-json3-dev libyaml-cpp-dev libsecret-1-dev libutf8proc-dev
    libfmt-dev libmd4c-dev libmd4c-html0-dev"
  # The mock service (cpp-httplib with TLS), GoogleTest, RE2 for the scanner
  # test, a keyring in a private D-Bus session, tmux for the full-screen tests,
  # zsh and fish for the completion tests, man and the .deb tools for the
  # install and package tests.
  [test]="libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev openssl ca-certificates
    libre2-dev gnome-keyring dbus dbus-x11 libsecret-tools tmux procps zsh fish
    man-db groff-base dpkg-dev file lintian"
  # dpkg-shlibdeps works out the package's Depends; CPack needs `file` for it.
  [package]="dpkg-dev file lintian"
  [lint]="clang-format clang-tidy clang-tidy-16"
  [fuzz]="clang-16 libclang-rt-16-dev"
  [bench]="libbenchmark-dev hyperfine"
  # The Windows build: the mingw-w64 cross compiler (posix threads), Wine to
  # run it, GoogleTest's sources, and dpkg-dev for `apt-get source` of the
  # libraries scripts/windows-deps.sh cross-builds; python3 reads the mock
  # service's record in the end-to-end test.
  [windows]="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 googletest
    nlohmann-json3-dev libfmt-dev dpkg-dev xz-utils python3"
)
order=(build test package lint fuzz bench windows)

chosen=("$@")
if [ ${#chosen[@]} -eq 0 ]; then chosen=(build); fi
if [ "${chosen[*]}" = all ]; then chosen=("${order[@]}"); fi

missing=()
for set in "${chosen[@]}"; do
  if [ -z "${sets[$set]+x}" ]; then
    echo "install-deps: unknown set '$set' (known: ${order[*]} all)" >&2
    exit 2
  fi
  for p in ${sets[$set]}; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# The .deb that `cpack` makes of the build.
#   deb_test.sh make BUILD_DIR OUT_DIR   builds the package into OUT_DIR
#   deb_test.sh runs OUT_DIR             unpacks it; the program runs from there
#   deb_test.sh depends OUT_DIR          its control fields and dependencies
#   deb_test.sh lint OUT_DIR             lintian at its default level: any error fails
set -u
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

the_deb() {
  local found=("$1"/dozurazi_*.deb)
  [ -f "${found[0]}" ] || { echo "FAIL: no .deb in $1" >&2; exit 1; }
  echo "${found[0]}"
}

case "$1" in
make)
  rm -rf "$3"
  if ! cpack --config "$2/CPackConfig.cmake" -B "$3" >"$3.log" 2>&1; then
    cat "$3.log"
    echo "FAIL: cpack"
    exit 1
  fi
  the_deb "$3" >/dev/null
  ;;

runs)
  deb="$(the_deb "$2")"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  dpkg-deb -x "$deb" "$work/root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
  usr="$work/root/usr"
  for file in bin/dozurazi bin/vexlarai share/man/man1/dozurazi.1.gz share/man/man1/vexlarai.1.gz \
    share/bash-completion/completions/dozurazi share/bash-completion/completions/vexlarai \
    share/zsh/vendor-completions/_dozurazi share/fish/vendor_completions.d/dozurazi.fish \
    share/fish/vendor_completions.d/vexlarai.fish share/doc/dozurazi/README.md; do
    [ -e "$usr/$file" ] || fail "not in the package: /usr/$file"
  done
  # The package carries a stripped program, not the build's debug one.
  file "$usr/bin/dozurazi" | grep -q 'stripped' && ! file "$usr/bin/dozurazi" | grep -q 'not stripped' ||
    fail "the packaged program is not stripped: $(file "$usr/bin/dozurazi")"

  version="$("$usr/bin/vexlarai" version </dev/null 2>&1)"
  [[ "$version" =~ ^dozurazi\ version\ [^\ ]+\ \(commit:\ [^\ ]+\)$ ]] ||
    fail "vexlarai version printed: $version"

  # A private home, no keyring, a service that is not there: doctor still
  # reports on every check and ends well.
  home="$work/home"
  mkdir -p "$home"
  run_doctor() {
    env HOME="$home" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
      VEXLAR_ENDPOINT=http://127.0.0.1:9 "$@" "$usr/bin/dozurazi" doctor </dev/null 2>&1
  }
  report="$(run_doctor)"
  status=$?
  [ "$status" = 0 ] || fail "dozurazi doctor ended with $status: $report"
  for line in "VEXlar AI CLI Doctor" "Version: *${version#dozurazi version }" \
    "Config directory: *$home/.config/dozurazi" "Authentication: *Not logged in" "Tool: bash: *Available"; do
    line="${line% (commit*}"
    grep -qE -- "$line" <<<"$report" || fail "doctor report lacks '$line': $report"
  done
  report="$(run_doctor VEXLAR_API_TOKEN=vxl_from-env_key)"
  grep -q "Authentication: *Using the token in VEXLAR_API_TOKEN" <<<"$report" ||
    fail "doctor does not say the token comes from the environment: $report"
  ;;

depends)
  deb="$(the_deb "$2")"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = dozurazi ] || fail "Package: $(field Package)"
  [ "$(field Section)" = utils ] || fail "Section: $(field Section)"
  [[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer: $(field Maintainer)"
  [ -n "$(field Description)" ] || fail "no Description"
  # A keyring daemon would pull a desktop onto a server: only suggested.
  [ "$(field Recommends)" = "libsecret-1-0" ] || fail "Recommends: $(field Recommends)"
  [ "$(field Suggests)" = "gnome-keyring" ] || fail "Suggests: $(field Suggests)"
  depends="$(field Depends)"
  names=" $(tr ',' '\n' <<<"$depends" | sed -E 's/^ *//; s/ .*//' | tr '\n' ' ')"
  # Loaded at run time, so no tool finds it: it must be there by hand.
  [[ "$names" == *" libcurl4 "* ]] || fail "Depends lacks libcurl4: $depends"
  # Every library the program links, by the package that ships it.
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  dpkg-deb -x "$deb" "$work/root"
  needed="$(objdump -p "$work/root/usr/bin/dozurazi" | awk '$1 == "NEEDED" {print $2}')"
  [ -n "$needed" ] || fail "objdump found no linked libraries"
  for library in $needed; do
    path="$(ldconfig -p | awk -v lib="$library" '$1 == lib && /x86-64/ {print $NF; exit}')"
    [ -n "$path" ] || { fail "$library is not installed here"; continue; }
    package="$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -1 | cut -d: -f1)"
    [ -n "$package" ] || package="$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1)"
    [[ "$names" == *" $package "* ]] || fail "$library (from $package) is not in Depends: $depends"
  done
  # Installed-Size as dpkg counts it: files in KiB rounded up, other entries 1.
  counted="$(cd "$work/root" && find . ! -path . -printf '%y %s\n' |
    awk '$1 == "f" { kib += int(($2 + 1023) / 1024); next } { kib += 1 } END { print kib + 0 }')"
  [ "$(field Installed-Size)" = "$counted" ] ||
    fail "Installed-Size: $(field Installed-Size), the files take $counted KiB"
  # What the program opens at run time stays out of the link.
  grep -qE 'libcurl|libsecret' <<<"$needed" && fail "the program links libcurl or libsecret: $needed"
  ;;
lint)
  deb="$(the_deb "$2")"
  command -v lintian >/dev/null || { echo "FAIL: lintian is not installed"; exit 1; }
  # Warnings are shown for the reader; only errors fail the run.
  report="$(lintian --allow-root --fail-on error "$deb" 2>&1)" || fail "lintian: $report"
  [ -n "$report" ] && echo "$report"
  ;;
*)
  echo "usage: deb_test.sh make|runs|depends|lint ..." >&2
  exit 2
  ;;
esac
[ "$failed" = 0 ] && echo "deb $1: every check passed"
exit "$failed"

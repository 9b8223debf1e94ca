#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` does for a
# user, and checks what lands there: the program under both names, the
# completion scripts (completing in real bash, zsh and fish), the manual page
# (rendered by man, naming every command and option of the program).
#   install_test.sh BUILD_DIR
set -u
build="$1"
work="$(mktemp -d)"
socket="dozurazi-install-test-$$"
t() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  t kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

prefix="$work/prefix"
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
bin="$prefix/bin/dozurazi"

# --- the files, and the second name as links to the first ---------------------
for file in bin/dozurazi share/bash-completion/completions/dozurazi \
  share/zsh/vendor-completions/_dozurazi share/fish/vendor_completions.d/dozurazi.fish \
  share/man/man1/dozurazi.1.gz share/doc/dozurazi/README.md share/doc/dozurazi/copyright \
  share/doc/dozurazi/changelog.gz; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$bin" ] || fail "bin/dozurazi is not executable"
for link in bin/vexlarai:dozurazi share/man/man1/vexlarai.1.gz:dozurazi.1.gz \
  share/bash-completion/completions/vexlarai:dozurazi \
  share/fish/vendor_completions.d/vexlarai.fish:dozurazi.fish; do
  path="$prefix/${link%%:*}"
  target="${link#*:}"
  if [ ! -L "$path" ] || [ "$(readlink "$path")" != "$target" ]; then
    fail "${link%%:*} is not a link to $target"
  fi
done

# --- the version line under both names ------------------------------------------
expected="$("$bin" version </dev/null)"
[[ "$expected" =~ ^dozurazi\ version\ [^\ ]+\ \(commit:\ [^\ ]+\)$ ]] ||
  fail "version line: $expected"
for name in dozurazi vexlarai; do
  for option in --version -v version; do
    got="$("$prefix/bin/$name" "$option" </dev/null 2>"$work/err")"
    [ "$got" = "$expected" ] || fail "$name $option printed: $got"
    [ -s "$work/err" ] && fail "$name $option wrote to stderr: $(cat "$work/err")"
  done
done

# --- the manual page ---------------------------------------------------------------
# Every command path and option, read from the installed program's own help.
commands=()
options=()
walk() {
  local help
  help="$("$bin" "$@" --help </dev/null)"
  [ $# -gt 0 ] && commands+=("$*")
  while read -r option; do options+=("$option"); done < <(
    printf '%s\n' "$help" | awk '/^(Global )?Flags:$/ {f = 1; next} /^$/ {f = 0} f' |
      grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,')
  local child
  for child in $(printf '%s\n' "$help" |
    awk '/^Available Commands:$/ {f = 1; next} /^$/ {f = 0} f {print $1}'); do
    walk "$@" "$child"
  done
}
walk
[ ${#commands[@]} -ge 10 ] || fail "found only ${#commands[@]} commands in the help"
for page in dozurazi.1.gz vexlarai.1.gz; do
  text="$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$prefix/share/man/man1/$page" 2>"$work/man.err")"
  [ -s "$work/man.err" ] && fail "man -l $page: $(cat "$work/man.err")"
  version="${expected#dozurazi version }"
  grep -qF "dozurazi ${version%% *}" <<<"$text" || fail "$page does not give the version ${version%% *}"
  for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS FILES ENVIRONMENT "EXIT STATUS"; do
    grep -q "^$section\$" <<<"$text" || fail "$page has no $section section"
  done
  for command in "${commands[@]}"; do
    grep -qF -- "dozurazi $command" <<<"$text" || fail "$page does not name 'dozurazi $command'"
  done
  for option in $(printf '%s\n' "${options[@]}" | sort -u); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$text" || fail "$page does not name $option"
  done
  for variable in VEXLAR_ENDPOINT VEXLAR_ACCOUNT_UUID VEXLAR_DEFAULT_ACCOUNT_UUID VEXLAR_API_TOKEN \
    VEXLAR_DEBUG XDG_CACHE_HOME https_proxy no_proxy SSL_CERT_FILE SSL_CERT_DIR NO_COLOR \
    CLICOLOR_FORCE; do
    grep -qw -- "$variable" <<<"$text" || fail "$page does not name $variable"
  done
  # What a newcomer looks up first: where a token comes from, every exit status.
  grep -q "API tokens page" <<<"$text" || fail "$page does not say where a token comes from"
  for status in 0 1 130; do
    grep -qE "^ {7}$status +[A-Z]" <<<"$text" || fail "$page does not list exit status $status"
  done
  # A page read in an 80-column terminal must not run over its edge.
  wide="$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$prefix/share/man/man1/$page" 2>/dev/null |
    awk 'length($0) > 80 { print; exit }')"
  [ -z "$wide" ] || fail "$page has a line over 80 columns: $wide"
done

# --- completions in the real shells, for both names --------------------------------
home="$work/home"
mkdir -p "$home"
export PATH="$prefix/bin:$PATH"

# bash: the installed script registers both names.
for name in dozurazi vexlarai; do
  got="$(bash --norc -c "source '$prefix/share/bash-completion/completions/$name' || exit 9
    complete -p $name >/dev/null || exit 8
    COMP_WORDS=($name auth lo); COMP_CWORD=2; _dozurazi; echo \"\${COMPREPLY[*]}\"")"
  [ "$got" = "login logout" ] || fail "bash: $name auth lo completed to '$got'"
done

# fish: its vendor folder under XDG_DATA_DIRS, found by the command's name.
if command -v fish >/dev/null; then
  fish_complete() {
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_DIRS="$prefix/share" \
      fish -c "complete -C '$1'" 2>&1 | cut -f1 | LC_ALL=C sort | tr '\n' ' '
  }
  for name in dozurazi vexlarai; do
    for case in "ch|chat " "chat |ask history start " "auth login --to|--token " \
      "chat ask --th|--thread " "chat history --|--account-uuid --clear --commands --config --debug --endpoint --help --json --thread " \
      "-|--account-uuid --config --continue --debug --endpoint --help --local-commands --prompt --raw --version -c -h -p -v "; do
      got="$(fish_complete "$name ${case%%|*}")"
      [ "$got" = "${case#*|}" ] || fail "fish: '$name ${case%%|*}' completed to '$got'"
    done
  done
else
  fail "fish is not installed (scripts/install-deps.sh test installs it)"
fi

# zsh: compinit over the installed vendor folder, driven through tmux, since
# completion runs only in the line editor. tmux drops the blank that a
# completed word gets after it.
if command -v zsh >/dev/null && command -v tmux >/dev/null; then
  cat >"$home/.zshrc" <<ZSHRC
fpath=($prefix/share/zsh/vendor-completions \$fpath)
autoload -Uz compinit
compinit -u -D
PS1='zsh> '
ZSHRC
  t new-session -d -s zsh -x 150 -y 30 -c "$home" \
    "env -i HOME=$home ZDOTDIR=$home TERM=xterm PATH=$PATH zsh --no-globalrcs"
  pane_shows() {
    for _ in $(seq 1 100); do
      t capture-pane -p -t zsh | grep -qE -- "$1" && return 0
      sleep 0.05
    done
    return 1
  }
  pane_shows '^zsh>$' || fail "zsh did not start: $(t capture-pane -p -t zsh)"
  for name in dozurazi vexlarai; do
    for case in "ch|^zsh> $name chat\$" "auth login --to|^zsh> $name auth login --token\$" \
      "chat |start +-- Start interactive chat TUI"; do
      t send-keys -t zsh "$name ${case%%|*}" Tab
      pane_shows "${case#*|}" ||
        fail "zsh: '$name ${case%%|*}' did not complete: $(t capture-pane -p -t zsh)"
      t send-keys -t zsh C-u C-l
      pane_shows '^zsh>$' || fail "zsh: the line was not cleared"
    done
  done
else
  fail "zsh or tmux is not installed (scripts/install-deps.sh test installs them)"
fi

[ "$failed" = 0 ] && echo "install: every check passed"
exit "$failed"

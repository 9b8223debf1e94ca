#!/usr/bin/env bash
# Regenerates the checked-in tables of src/policy/programs/generated/ from the
# CLIs installed here and fails when they differ from what is checked in, so
# a table edited by hand, or one left behind after a CLI upgrade, is caught.
# A generator whose CLI is not installed is skipped, and says so.
#   tools/generate-tables.sh           regenerate and diff
#   tools/generate-tables.sh --write   regenerate only (then commit the result)
set -euo pipefail
cd "$(dirname "$0")/.."

generated=src/policy/programs/generated
check=1
[[ "${1:-}" == "--write" ]] && check=0

# generate NAME OUTPUT PREREQUISITE COMMAND...: runs the generator when its
# prerequisite (a program, or a Python module as "python:MODULE") is there.
generate() {
  local name=$1 output=$2 needs=$3
  shift 3
  if [[ "$needs" == python:* ]]; then
    if ! python3 -c "import ${needs#python:}" 2>/dev/null; then
      echo "skipped $name: the Python module ${needs#python:} is not installed"
      return
    fi
  elif ! command -v "$needs" >/dev/null; then
    echo "skipped $name: $needs is not installed"
    return
  fi
  local fresh
  fresh=$(mktemp)
  "$@" | clang-format --assume-filename="$output" >"$fresh"
  mv "$fresh" "$output"
  echo "generated $output"
}

generate aws "$generated/aws_model.cpp" python:awscli python3 tools/aws-model/generate.py
generate gcloud "$generated/gcloud_commands.cpp" gcloud python3 tools/option-tables/gcloud.py
generate kubectl "$generated/kubectl_options.cpp" kubectl python3 tools/option-tables/kubectl.py

if ((check)); then
  if ! git diff --exit-code -- "$generated"; then
    echo "the generated tables differ from a fresh run (above): run tools/generate-tables.sh" \
      "--write with the CLIs named in $generated/README.md and commit the result" >&2
    exit 1
  fi
  echo "the generated tables match a fresh run"
fi

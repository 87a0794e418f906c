#!/usr/bin/env bash
# Cross-checks the expected outputs of programs/*.pas against Free Pascal
# (fpc -Mdelphi). With --update it writes programs/*.out from fpc's output.
# Programs whose first line is "// engine-only" use engine features fpc
# lacks and are skipped. CI does not run this script.
set -euo pipefail
cd "$(dirname "$0")/programs"
update=0
[ "${1:-}" = "--update" ] && update=1
work=$(mktemp -d /tmp/lm-fpc-XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0
for src in *.pas; do
  name=${src%.pas}
  if head -n 1 "$src" | grep -q '^// engine-only'; then
    continue
  fi
  cp "$src" "$work/$name.pas"
  if ! fpc -Mdelphi -O1 -v0 -o"$work/$name" "$work/$name.pas" >"$work/$name.log" 2>&1; then
    echo "fpc: $name does not compile:"; cat "$work/$name.log"; status=1; continue
  fi
  "$work/$name" >"$work/$name.txt" 2>&1 || true
  if [ $update = 1 ]; then
    cp "$work/$name.txt" "$name.out"
    echo "updated $name.out"
  elif ! diff -u "$name.out" "$work/$name.txt"; then
    echo "fpc: $name differs"; status=1
  else
    echo "fpc: $name agrees"
  fi
done
exit $status

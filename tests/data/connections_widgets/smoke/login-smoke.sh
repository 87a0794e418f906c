#!/usr/bin/env bash
# Under a real X server (run through xvfb-run): the login prompt of a
# connection answered with real keys: typed password and Enter, then Esc.
# Every wait has its own time limit (and CTest's timeout stands behind
# them), so the test fails instead of hanging.
set -uo pipefail
program=$1
files=$(mktemp -d)
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
trap 'rm -rf "$files" "$runtime"' EXIT
source "$(dirname "$0")/../../../support/XdotoolSteps.sh"

answer() {   # "xdotool command"...: starts the program, answers the dialog, prints its output
  drive_window "$files" '^Login$' "$@" -- "$program"
}

ok=$(answer "type --delay 20 s3cret" "key Return") || { echo "$ok"; exit 1; }
cancel=$(answer "key Escape") || { echo "$cancel"; exit 1; }
[ "$ok" = "OK clerk s3cret" ] || { echo "typed answer: got '$ok'"; exit 1; }
[ "$cancel" = "CANCEL" ] || { echo "cancelled prompt: got '$cancel'"; exit 1; }
echo "login prompt answered by keys: ok"

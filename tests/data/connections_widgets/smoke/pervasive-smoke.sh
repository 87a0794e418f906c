#!/usr/bin/env bash
# Under a real X server (run through xvfb-run): the Pervasive settings frame
# worked with real keys: Alt+C picks the connection string, Tab reaches its
# edit, the typing lands there; Alt+D goes back to the data source, whose
# name is kept. Every wait has its own time limit, so the test fails instead
# of hanging.
set -uo pipefail
program=$1
files=$(mktemp -d)
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
trap 'rm -rf "$files" "$runtime"' EXIT
source "$(dirname "$0")/../../../support/XdotoolSteps.sh"

work() {   # "xdotool command"...: starts the program, works the frame, leaves it with Esc, prints its output
  drive_window "$files" '^Pervasive$' "$@" "key Escape" -- "$program"
}

string=$(work "key alt+c" "key Tab" "type --delay 20 DBQ=SALES") || { echo "$string"; exit 1; }
back=$(work "key alt+c" "key Tab" "type --delay 20 DBQ=SALES" "key alt+d") || { echo "$back"; exit 1; }
[ "$string" = "STRING DBQ=SALES" ] || { echo "connection string: got '$string'"; exit 1; }
[ "$back" = "DSN DEMODATA" ] || { echo "back to the data source: got '$back'"; exit 1; }
echo "Pervasive frame worked by keys: ok"

#!/usr/bin/env bash
# Under a real X server (run through xvfb-run): the Pervasive settings frame
# worked with real keys: Alt+C picks the connection string, Tab reaches its
# edit, the typing lands there; Alt+D goes back to the data source, whose
# name is kept. Every wait has its own time limit, so the test fails instead
# of hanging.
set -uo pipefail
program=$1
out=$(mktemp)
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
trap 'rm -rf "$out" "$out.err" "$runtime"' EXIT

work() {   # "xdotool command"...: starts the program, works the frame, prints its output
  "$program" >"$out" 2>"$out.err" &
  local pid=$! wid
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pervasive$' | head -1)
  if [ -z "$wid" ]; then echo "no Pervasive window appeared"; kill "$pid"; cat "$out" "$out.err"; return 1; fi
  xdotool windowfocus --sync "$wid"
  sleep 0.5   # Qt takes the focus in its own time
  local step
  for step in "$@"; do xdotool $step; sleep 0.2; done
  xdotool key Escape
  timeout 20 tail --pid="$pid" -f /dev/null || { echo "the program did not end"; kill "$pid"; cat "$out.err"; return 1; }
  cat "$out"
}

string=$(work "key alt+c" "key Tab" "type --delay 20 DBQ=SALES") || { echo "$string"; exit 1; }
back=$(work "key alt+c" "key Tab" "type --delay 20 DBQ=SALES" "key alt+d") || { echo "$back"; exit 1; }
[ "$string" = "STRING DBQ=SALES" ] || { echo "connection string: got '$string'"; exit 1; }
[ "$back" = "DSN DEMODATA" ] || { echo "back to the data source: got '$back'"; exit 1; }
echo "Pervasive frame worked by keys: ok"

#!/usr/bin/env bash
# Under a real X server (run through xvfb-run): the login prompt of a
# connection answered with real keys: typed password and Enter, then Esc.
# Every wait has its own time limit (and CTest's timeout stands behind
# them), so the test fails instead of hanging.
set -uo pipefail
program=$1
out=$(mktemp)
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
trap 'rm -rf "$out" "$out.err" "$runtime"' EXIT

answer() {   # "xdotool command"...: starts the program, answers the dialog, prints its output
  "$program" >"$out" 2>"$out.err" &
  local pid=$! wid
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Login$' | head -1)
  if [ -z "$wid" ]; then echo "no Login window appeared"; kill "$pid"; cat "$out" "$out.err"; return 1; fi
  xdotool windowfocus --sync "$wid"
  sleep 0.5   # Qt takes the focus in its own time
  local step
  for step in "$@"; do xdotool $step; done
  timeout 20 tail --pid="$pid" -f /dev/null || { echo "the program did not end"; kill "$pid"; cat "$out.err"; return 1; }
  cat "$out"
}

ok=$(answer "type --delay 20 s3cret" "key Return") || { echo "$ok"; exit 1; }
cancel=$(answer "key Escape") || { echo "$cancel"; exit 1; }
[ "$ok" = "OK clerk s3cret" ] || { echo "typed answer: got '$ok'"; exit 1; }
[ "$cancel" = "CANCEL" ] || { echo "cancelled prompt: got '$cancel'"; exit 1; }
echo "login prompt answered by keys: ok"

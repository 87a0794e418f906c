#!/usr/bin/env bash
# Under a real X server (run through xvfb-run): the text and XML import
# wizards' main path with real keys, from "&Add" of the frame to the table
# it adds; then a wizard left with Esc. Every wait has its own time limit
# (and CTest's timeout stands behind them), so the test fails instead of
# hanging.
set -uo pipefail
program=$1
work=$(mktemp -d)
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
trap 'rm -rf "$work" "$runtime"' EXIT
source "$(dirname "$0")/../../../support/XdotoolSteps.sh"
printf 'ID;Name;City\r\n1;Ann;Rome\r\n22;Bob;Oslo\r\n' > "$work/cust.txt"
printf '<?xml version="1.0"?>\n<orders><order id="1"><name>Ann</name></order></orders>\n' > "$work/orders.xml"

run() {   # kind file window-title "xdotool command"...: prints the program's answer
  local kind=$1 file=$2 title=$3; shift 3
  drive_window "$work" "$title" "$@" -- "$program" "$kind" "$file"
}

# Text: Tab to "Has header" and Space, then Next, Next, Finish with Return.
txt=$(run txt "$work/cust.txt" '^Text import wizard' "key Tab" "key space" "key Return" "key Return" "key Return") || { echo "$txt"; exit 1; }
[ "$txt" = "TXT 59 1 ID:0:2 Name:0:4 City:0:5" ] || { echo "text wizard: got '$txt'"; exit 1; }
# XML: the record element chosen in the tree with the arrow keys, Next, Finish.
xml=$(run xml "$work/orders.xml" '^Xml import wizard' "key Down" "key Down" "key Right" "key Down" "key Return" "key Return") || { echo "$xml"; exit 1; }
[ "$xml" = "XML /orders /orders/order name:0:50" ] || { echo "xml wizard: got '$xml'"; exit 1; }
cancel=$(run txt "$work/cust.txt" '^Text import wizard' "key Escape") || { echo "$cancel"; exit 1; }
[ "$cancel" = "CANCEL" ] || { echo "cancelled wizard: got '$cancel'"; exit 1; }
echo "import wizards driven by keys: ok"

#!/bin/bash
# The designer's "Set Variables" on a real X server with a window manager,
# driven like a user with xdotool: the orders sample asking also for a
# customer. A text typed for the integer MinQuantity is refused on OK; the
# corrected value runs (the queries stayed open); the customer is picked in
# "Find record" from the variable grid; the preview, exported to PDF, shows
# that customer's orders of the corrected minimum.
# Usage (under xvfb-run): VariablesSmoke.sh <LumariReports> <examples folder>
# LM_SMOKE_SHOTS=<folder> keeps the screenshots.
set -u
PROGRAM=$1
EXAMPLES=$2
WORK=$(mktemp -d /tmp/lm-variables-smoke-XXXXXX)
PID=
WM=
trap 'kill $PID 2>/dev/null; [ -n "$WM" ] && kill $WM 2>/dev/null; rm -rf "$WORK"' EXIT
FAILURES=0

# check, wait_window, wait_gone, click, keys, shoot, smoke_home, start_window_manager,
# start_program, wait_exit
source "$(dirname "$0")/../../support/XdotoolSteps.sh"
# customer_report
source "$(dirname "$0")/../../support/SampleReports.sh"
smoke_home "$WORK"

SHOT_PREFIX=variables-
start_window_manager

# The sample with a second variable, Customer, looked up in the customers;
# the orders printed are that customer's.
SAMPLE=$WORK/orders
mkdir -p "$SAMPLE"
sqlite3 "$SAMPLE/sample.db" < "$EXAMPLES/data/sample.sql"
REPORT=$SAMPLE/customer.lm
customer_report "$EXAMPLES/orders/orders.lm" "$REPORT" "$WORK"
PDF=$WORK/customer.pdf

start_program "$WORK/run.log" "Lumari Reports Designer \[$REPORT\]" "the designer starts with the customer report" "$PROGRAM" "$REPORT"
sleep 0.5
keys "$MAIN" alt+f p      # File, Preview: the variables first
ASK=$(wait_window "^Set Variables$")
check $? "Preview asks for the variables"
[ -n "$ASK" ] || { cat "$WORK/run.log"; exit 1; }
sleep 0.5
xdotool windowfocus --sync "$ASK" type --delay 20 "abc"   # MinQuantity's value is being edited
keys "$ASK" alt+o
ERROR=$(wait_window "^Error$")
check $? "a text for the integer is refused on OK"
shoot refused
[ -n "$ERROR" ] && keys "$ERROR" Return
wait_gone "^Error$"
xdotool search --onlyvisible --name "^Set Variables$" >/dev/null; check $? "the dialog stays open"
click "$ASK" 200 36       # MinQuantity's value cell: it edits again
keys "$ASK" ctrl+a
xdotool windowfocus --sync "$ASK" type --delay 20 "38"
keys "$ASK" Down          # the customer's value
keys "$ASK" ctrl+f
FIND=$(wait_window "^Find record$")
check $? "Ctrl+F in the customer's cell opens Find record"
sleep 0.5
keys "$FIND" Down Down Down
shoot find-record
keys "$FIND" Return
wait_gone "^Find record$"; check $? "Enter chooses the fourth customer"
shoot chosen              # the cell shows 4
keys "$ASK" alt+o
PREVIEW=$(wait_window "Preview")
check $? "the corrected value runs: the preview opens"
! xdotool search --onlyvisible --name "^Error$" >/dev/null 2>&1; check $? "no error about the dataset"
shoot preview
if [ -n "$PREVIEW" ]; then
    keys "$PREVIEW" ctrl+e    # export to PDF: the range first
    RANGE=$(wait_window "Export to PDF")
    check $? "the export asks for the pages"
    keys "$RANGE" alt+p
    SAVE=$(wait_window "Save")
    check $? "the save dialog asks for the file"
    xdotool windowfocus --sync "$SAVE" type --delay 20 "$PDF"
    keys "$SAVE" Return
    for _ in $(seq 1 50); do [ -s "$PDF" ] && break; sleep 0.1; done
    keys "$PREVIEW" Escape
    wait_gone "Preview"
fi
TEXT=$(pdftotext "$PDF" - 2>/dev/null)
echo "$TEXT" | grep -q "Dolenjka"; check $? "the preview shows the customer chosen in Find record"
echo "$TEXT" | grep -q "Desk lamp"; check $? "with its orders of 38 and more"
! echo "$TEXT" | grep -q "Paper A4"; check $? "and not its order of 37"
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits"

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"; cat "$WORK/run.log"; exit 1
fi
exit 0

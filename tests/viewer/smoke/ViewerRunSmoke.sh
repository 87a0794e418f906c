#!/bin/bash
# The viewer's runs on a real X server with a window manager, widgets found
# by name through the accessibility bus: started with "P" on a report whose
# script runs for seconds, the window is painted while it runs and the
# preview's buttons have names; Esc in a value of the variable grid takes
# the typing back; a report whose database is missing says so once and runs
# nothing; in "Find record" a cleared quick filter stays on the record it
# found.
# Usage (under xvfb-run): ViewerRunSmoke.sh <LumariReportsViewer> <examples folder>
# LM_SMOKE_SHOTS=<folder> keeps the screenshots (look at them).
set -u
PROGRAM=$1
EXAMPLES=$2
WORK=$(mktemp -d /tmp/lm-viewer-run-smoke-XXXXXX)
SHOTS=${LM_SMOKE_SHOTS:-$WORK/shots}
mkdir -p "$SHOTS"
FAILURES=0
PID=
# The window placement goes to the ini beside the program: keep one that was
# there, remove the one this run makes.
PROGRAM_INI="${PROGRAM}.ini"
[ -e "$PROGRAM_INI" ] && cp -p "$PROGRAM_INI" "$WORK/program.ini"
restore_ini() {
    if [ -e "$WORK/program.ini" ]; then cp -p "$WORK/program.ini" "$PROGRAM_INI"; else rm -f "$PROGRAM_INI"; fi
}

# check, wait_window, wait_gone, keys, smoke_home, start_program, wait_exit
source "$(dirname "$0")/../../support/XdotoolSteps.sh"
smoke_home "$WORK"
# start_desktop, stop_desktop, atspi, atspi_click, shot
source "$(dirname "$0")/../../support/AtspiSteps.sh"
# orders_sample, customer_report, open_customer_lookup
source "$(dirname "$0")/../../support/SampleReports.sh"
trap 'kill $PID 2>/dev/null; stop_desktop; restore_ini; rm -rf "$WORK"' EXIT
viewer() { atspi --app "Lumari Reports Viewer" "$@"; }
viewer_click() { atspi_click "$@" --app "Lumari Reports Viewer"; }
# A section that failed may leave its program running: the next starts clean.
end_section() { kill "$PID" 2>/dev/null; sleep 0.5; }

SAMPLE=$WORK/orders
orders_sample "$EXAMPLES" "$SAMPLE"
# The sample with a script that counts for some seconds before the pages.
LONG=$SAMPLE/long.lm
awk '/^  DebugMode = / { print "  Code.Strings = ("; print "    \047var i, j, n: Integer;\047";
         print "    \047begin\047"; print "    \047  n := 0;\047";
         print "    \047  for i := 1 to 25000 do\047"; print "    \047    for j := 1 to 25000 do n := n + 1;\047";
         print "    \047end.\047)" } { print }' <(tr -d '\r' <"$EXAMPLES/orders/orders.lm") >"$LONG"
# The sample where its database is not, with a second query on it.
NODB=$WORK/nodb/orders.lm
mkdir -p "$WORK/nodb"
awk '{ print } $0 == "  Queries = <" { print "    item"; print "      Name = \047Cust\047";
         print "      ConnectionType = \047TConnectionSQLite\047";
         print "      Connection.DatabaseName = \047%ReportFolder%\\sample.db\047";
         print "      SQL.Strings = ("; print "        \047select * from customers\047)"; print "    end" }' \
    <(tr -d '\r' <"$EXAMPLES/orders/orders.lm") >"$NODB"
LOOKUP=$SAMPLE/customer.lm
customer_report "$EXAMPLES/orders/orders.lm" "$LOOKUP" "$WORK"

start_desktop

# ---- P: painted while the report runs, then the preview -----------------------------------
"$PROGRAM" "$LONG" P >"$WORK/run1.log" 2>&1 &
PID=$!
MAIN=$(wait_window "^Lumari Reports Viewer$")
check $? "the viewer starts with the long report"
sleep 1
import -window "$MAIN" "$SHOTS/viewer-run-1-running.png" 2>/dev/null
shot "$SHOTS/viewer-run-1-screen.png"
MEAN=$(convert "$SHOTS/viewer-run-1-running.png" -colorspace Gray -format "%[fx:int(100*mean)]" info: 2>/dev/null)
[ "${MEAN:-0}" -ge 50 ]; check $? "while the report runs the window is painted (brightness ${MEAN:-none} of 100)"
! xdotool search --onlyvisible --name "Preview" >/dev/null 2>&1; check $? "and the report is still running"
PREVIEW=$(for _ in $(seq 1 6); do wait_window "^Preview" && break; done)
check $? "the preview follows the run"
[ -n "$PREVIEW" ] || { cat "$WORK/run1.log"; exit 1; }
sleep 0.5
shot "$SHOTS/viewer-run-2-preview.png"
# (The main window's Print has the name "Print" too.)
for name in "Zoom in" "Zoom out" "Page width" "Whole page" "First" "Prior" "Next" "Last" "Export to PDF" \
    "Export to JPG" "Send by email" "Close"; do
    [ "$(viewer --print count "push button" "$name" --showing)" = 1 ]; check $? "the preview's button \"$name\" is found by its name"
done
[ "$(viewer --print count "push button" "Print" --showing)" = 2 ]; check $? "so is its Print"
viewer_click "push button" "Close" --showing
wait_exit; check $? "the button found as Close closes the preview, which ends the program"
end_section

# ---- Esc in the variable grid -----------------------------------------------------------
start_program "$WORK/run2.log" "^Lumari Reports Viewer$" "the viewer starts with the sample" "$PROGRAM" "$SAMPLE/orders.lm"
sleep 0.5
viewer_click "table cell" "0" --showing   # MinQuantity's value
xdotool type --delay 30 "Typo"
sleep 0.3
shot "$SHOTS/viewer-run-3-typo.png"
keys "$MAIN" Escape
keys "$MAIN" Escape
shot "$SHOTS/viewer-run-4-esc.png"
keys "$MAIN" alt+f v      # File, Preview
PREVIEW=$(wait_window "^Preview")
check $? "after Esc the value shown before the edit runs: the preview opens"
! xdotool search --onlyvisible --name "^Error$" >/dev/null 2>&1; check $? "no error about a typed value"
[ -n "$PREVIEW" ] && keys "$PREVIEW" Escape
wait_gone "^Preview"
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits"
end_section

# ---- a missing database: one box, no run ------------------------------------------------
start_program "$WORK/run3.log" "^Lumari Reports Viewer$" "the viewer starts with the report whose database is missing" "$PROGRAM" "$NODB"
sleep 0.5
keys "$MAIN" alt+f v
ERROR=$(wait_window "^Error$")
check $? "Preview says the query cannot open"
shot "$SHOTS/viewer-run-5-missing.png"
[ "$(viewer --print count label "Can't open dataset Cust" --contains)" = 1 ]; check $? "the box names the first query"
[ -n "$ERROR" ] && keys "$ERROR" Return
wait_gone "^Error$"
sleep 1
! xdotool search --onlyvisible --name "^Error$" >/dev/null 2>&1; check $? "no second box follows"
! xdotool search --onlyvisible --name "^Preview" >/dev/null 2>&1; check $? "and nothing runs"
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits"
end_section

# ---- Find record: a cleared filter stays on the record ----------------------------------
start_program "$WORK/run4.log" "^Lumari Reports Viewer$" "the viewer starts with the customer report" "$PROGRAM" "$LOOKUP"
sleep 0.5
open_customer_lookup
keys "$FIND" Right        # the name column
keys "$FIND" shift+f r u  # filters by name: Fructal
sleep 1.5
shot "$SHOTS/viewer-run-6-filtered.png"
keys "$FIND" BackSpace BackSpace BackSpace
sleep 1
shot "$SHOTS/viewer-run-7-cleared.png"
keys "$FIND" Return
wait_gone "^Find record$"; check $? "Enter chooses the record"
keys "$MAIN" Up           # the edit moves up: the customer's cell shows its value
[ "$(viewer --print count "table cell" "6" --showing)" = 1 ]; check $? "the record chosen after the filter was cleared is Fructal (key 6), the one it found"
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits"
end_section

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"; cat "$WORK"/run*.log; exit 1
fi
exit 0

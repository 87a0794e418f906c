#!/bin/bash
# The viewer's runs on a real X server with a window manager, widgets found
# by name through the accessibility bus: started with "P" on a report whose
# script runs for seconds, the window is painted while it runs and the
# preview's buttons have names; Esc in a value of the variable grid takes
# the typing back; a report whose database is missing says so once and runs
# nothing; a window that covered the viewer while a script runs leaves
# nothing behind once it goes; in "Find record" a cleared quick filter stays on the record it
# found; a run of many pages shows its progress and Esc cancels it; a query
# whose password is not saved asks for the login.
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
COVER=
trap 'kill $PID $COVER 2>/dev/null; stop_desktop; restore_ini; rm -rf "$WORK"' EXIT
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
# The same with a script that runs far longer than the checks wait.
LONGER=$SAMPLE/longer.lm
sed 's/for i := 1 to 25000 do/for i := 1 to 1000000 do/' "$LONG" >"$LONGER"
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
# One page per row of a query that counts to 1000000.
MANY=$WORK/many.lm
: >"$WORK/empty.db"
cat >"$MANY" <<EOF_MANY
object Report: TLumariReport
  Variables = <>
  Queries = <
    item
      Name = 'Rows'
      ConnectionType = 'TConnectionSQLite'
      Connection.DatabaseName = '$WORK/empty.db'
      SQL.Strings = (
        'with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000) select i from n')
    end>
  Page.Strings = (
    'object Form1: TForm'
    '  object vxrPage1: TvxrPage'
    '    PageSettings.PageSize = psA4'
    '    object Rows: TvxrBand'
    '      MMHeight = 100'
    '      BandType = btLoop'
    '      Dataset = ''Rows'''
    '      BreakPage = True'
    '      object Row: TvxrLabel'
    '        MMLeft = 0'
    '        MMTop = 0'
    '        MMWidth = 800'
    '        MMHeight = 60'
    '        Caption = ''A row'''
    '      end'
    '    end'
    '  end'
    'end')
end
EOF_MANY
# The sample with a PostgreSQL query whose password is not saved.
LOGIN=$SAMPLE/login.lm
awk '{ print } $0 == "  Queries = <" { print "    item"; print "      Name = \047Cust\047";
         print "      ConnectionType = \047TConnectionPostgre\047";
         print "      Connection.Server = \047127.0.0.1\047"; print "      Connection.Port = 1";
         print "      Connection.UserName = \047clerk\047"; print "      Connection.SavePassword = False";
         print "      Connection.Database = \047repdb\047";
         print "      SQL.Strings = ("; print "        \047select * from customers\047)"; print "    end" }' \
    <(tr -d '\r' <"$EXAMPLES/orders/orders.lm") >"$LOGIN"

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

# ---- covered and uncovered while a script runs: painted again ----------------------------
"$PROGRAM" "$LONGER" P >"$WORK/run7.log" 2>&1 &
PID=$!
MAIN=$(wait_window "^Lumari Reports Viewer$")
check $? "the viewer starts with the longer report"
sleep 1
if [ -n "$MAIN" ]; then
    eval "$(xdotool getwindowgeometry --shell "$MAIN")"
    convert -size "${WIDTH}x${HEIGHT}" xc:black "$WORK/black.png"
    display -title Cover -geometry "${WIDTH}x${HEIGHT}+$X+$Y" "$WORK/black.png" &
    COVER=$!
    COVER_WINDOW=$(wait_window "^Cover$")
    [ -n "$COVER_WINDOW" ] && xdotool windowmove "$COVER_WINDOW" "$X" "$Y"
    sleep 1
    shot "$SHOTS/viewer-run-10-covered.png"
    kill "$COVER"
    COVER=
    wait_gone "^Cover$"
    sleep 1
    import -window "$MAIN" "$SHOTS/viewer-run-11-uncovered.png" 2>/dev/null
    BLACK=$(convert "$SHOTS/viewer-run-11-uncovered.png" -colorspace Gray -threshold 5% -negate \
        -format "%[fx:int(1000*mean)]" info: 2>/dev/null)
    [ "${BLACK:-1000}" -le 20 ]; check $? "uncovered while the script runs, the window is painted again (black ${BLACK:-none} of 1000)"
    ! xdotool search --onlyvisible --name "^Preview" >/dev/null 2>&1; check $? "and the script is still running"
fi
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

# ---- a run of many pages: progress with Cancel, the window painted meanwhile -------------
start_program "$WORK/run6.log" "^Lumari Reports Viewer$" "the viewer starts with the report of many pages" "$PROGRAM" "$MANY"
sleep 0.5
keys "$MAIN" alt+f v
PROGRESS=$(wait_window "^Running the report$")
check $? "a long run shows its progress"
[ "$(viewer --print count label "Page " --contains)" = 1 ]; check $? "the progress counts the pages"
shot "$SHOTS/viewer-run-9-progress.png"
import -window "$MAIN" "$SHOTS/viewer-run-9-main.png" 2>/dev/null
MEAN=$(convert "$SHOTS/viewer-run-9-main.png" -colorspace Gray -format "%[fx:int(100*mean)]" info: 2>/dev/null)
[ "${MEAN:-0}" -ge 50 ]; check $? "the main window is painted while the pages are made (brightness ${MEAN:-none} of 100)"
[ -n "$PROGRESS" ] && keys "$PROGRESS" Escape
wait_gone "^Running the report$"; check $? "Esc cancels the run"
sleep 0.5
! xdotool search --onlyvisible --name "^Preview" >/dev/null 2>&1; check $? "no preview follows a cancelled run"
! xdotool search --onlyvisible --name "^Error$" >/dev/null 2>&1; check $? "and no box"
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits"
end_section

# ---- a password that is not saved: the viewer asks for the login ----------------------
start_program "$WORK/run5.log" "^Lumari Reports Viewer$" "the viewer starts with the report that needs a login" "$PROGRAM" "$LOGIN"
sleep 0.5
keys "$MAIN" alt+f v
LOGIN_BOX=$(wait_window "^Login$")
check $? "Preview asks for the login of the query whose password is not saved"
sleep 0.3
shot "$SHOTS/viewer-run-8-login.png"
[ -n "$LOGIN_BOX" ] && keys "$LOGIN_BOX" Escape
wait_gone "^Login$"
sleep 0.5
! xdotool search --onlyvisible --name "^Error$" >/dev/null 2>&1; check $? "Cancel in the login ends the preview without a box"
! xdotool search --onlyvisible --name "^Preview" >/dev/null 2>&1; check $? "and runs nothing"
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits"
end_section

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"; cat "$WORK"/run*.log; exit 1
fi
exit 0

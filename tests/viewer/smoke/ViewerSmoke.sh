#!/bin/bash
# The viewer program on a real X server, driven like a user with xdotool:
# start with the orders sample, type the minimum quantity into the variable
# grid, preview, export the preview to PDF through the save dialog, close,
# quit, read the PDF; then start again with "P" and check that closing the
# preview ends the program.
# Usage (under xvfb-run): ViewerSmoke.sh <LumariReportsViewer> <examples folder>
set -u
PROGRAM=$1
EXAMPLES=$2
WORK=$(mktemp -d /tmp/lm-viewer-smoke-XXXXXX)
# The window placement goes to the ini beside the program: keep one that was
# there, remove the one this run makes.
PROGRAM_INI="${PROGRAM}.ini"
[ -e "$PROGRAM_INI" ] && cp -p "$PROGRAM_INI" "$WORK/program.ini"
restore_ini() {
    if [ -e "$WORK/program.ini" ]; then cp -p "$WORK/program.ini" "$PROGRAM_INI"; else rm -f "$PROGRAM_INI"; fi
}
trap 'kill $PID 2>/dev/null; restore_ini; rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data LUMARI_COMMON_APPDATA=$WORK/common
export XDG_RUNTIME_DIR=$WORK/runtime QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
FAILURES=0
PID=

# The sample report and its database, as scripts/run.sh makes them.
SAMPLE=$WORK/orders
mkdir -p "$SAMPLE"
cp "$EXAMPLES/orders/orders.lm" "$SAMPLE/"
sqlite3 "$SAMPLE/sample.db" < "$EXAMPLES/data/sample.sql"
REPORT=$SAMPLE/orders.lm
PDF=$WORK/filtered.pdf

# check, wait_window, wait_gone, click, keys
source "$(dirname "$0")/../../support/XdotoolSteps.sh"

type_text() {   # type_text <window> <text>
    xdotool windowfocus --sync "$1" type --delay 20 "$2"
    sleep 0.3
}

wait_exit() {   # waits for the program to end; its exit code in EXIT_CODE
    for _ in $(seq 1 100); do
        if ! kill -0 "$PID" 2>/dev/null; then
            wait "$PID"; EXIT_CODE=$?; return 0
        fi
        sleep 0.1
    done
    return 1
}

# ---- first run: a value in the grid, preview, PDF export ----------------------------
"$PROGRAM" "$REPORT" >"$WORK/run1.log" 2>&1 &
PID=$!
MAIN=$(wait_window "^Lumari Reports Viewer$")
check $? "the viewer starts with the sample report"
[ -n "$MAIN" ] || { cat "$WORK/run1.log"; exit 1; }
sleep 0.5
keys "$MAIN" Tab          # from the printer list into the grid: its value cell edits
type_text "$MAIN" "37"
keys "$MAIN" alt+f v      # File, Preview
PREVIEW=$(wait_window "Preview")
check $? "the preview opens"
[ -n "$PREVIEW" ] || { cat "$WORK/run1.log"; exit 1; }
keys "$PREVIEW" ctrl+e    # export to PDF: the range first
RANGE=$(wait_window "Export to PDF")
check $? "the export asks for the pages"
keys "$RANGE" alt+p
SAVE=$(wait_window "Save")
check $? "the save dialog asks for the file"
type_text "$SAVE" "$PDF"
keys "$SAVE" Return
for _ in $(seq 1 50); do [ -s "$PDF" ] && break; sleep 0.1; done
[ -s "$PDF" ]; check $? "the PDF is written"
keys "$PREVIEW" Escape
wait_gone "Preview"; check $? "Esc closes the preview"
keys "$MAIN" alt+f x      # File, Exit
wait_exit; check $? "Exit quits"
[ "${EXIT_CODE:-1}" = 0 ]; check $? "the first run ends with 0"
TEXT=$(pdftotext "$PDF" - 2>/dev/null)
echo "$TEXT" | grep -q "Toner black"; check $? "the PDF lists orders of 37 and more"
! echo "$TEXT" | grep -q "Notebook"; check $? "orders below 37 are filtered out"
! echo "$TEXT" | grep -q "Calculator"; check $? "orders of 36 are filtered out"
grep -q "^Printer=" "$XDG_CONFIG_HOME/LumariReports/LumariReportsViewer.ini"; check $? "the printer choice is kept per user"
grep -q "^MainForm=" "$PROGRAM_INI"; check $? "the placement is kept beside the program"

# ---- second run: P previews and ends the program ------------------------------------
"$PROGRAM" "$REPORT" P >"$WORK/run2.log" 2>&1 &
PID=$!
PREVIEW=$(wait_window "Preview")
check $? "P opens the preview at once"
[ -n "$PREVIEW" ] || { cat "$WORK/run2.log"; exit 1; }
keys "$PREVIEW" Escape
EXIT_CODE=
wait_exit; check $? "closing the preview ends the program"
[ "${EXIT_CODE:-1}" = 0 ]; check $? "the second run ends with 0"

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"; cat "$WORK/run1.log" "$WORK/run2.log"; exit 1
fi
exit 0

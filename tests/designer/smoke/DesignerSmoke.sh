#!/bin/bash
# The designer program on a real X server, driven like a user with xdotool:
# place a band and a label from the palette, set the label's Caption in the
# inspector, save, quit, start again with the
# file, check the caption and the saved text, preview, close, quit.
# Usage (under xvfb-run): DesignerSmoke.sh <LumariReports>
# Palette and surface clicks are at window coordinates of the default layout
# (Fusion style, Liberation and DejaVu fonts).
set -u
PROGRAM=$1
WORK=$(mktemp -d /tmp/lm-designer-smoke-XXXXXX)
trap 'kill $PID 2>/dev/null; rm -rf "$WORK"' EXIT
REPORT=$WORK/smoke.lm
FAILURES=0
PID=

# check, wait_window, wait_gone, click, keys, smoke_home, start_program, wait_exit
source "$(dirname "$0")/../../support/XdotoolSteps.sh"
smoke_home "$WORK"

# ---- first run: a band and a label, saved ---------------------------------------
start_program "$WORK/run1.log" "Lumari Reports Designer \[Untitled\]" "the designer starts untitled" "$PROGRAM"
xdotool windowfocus --sync "$MAIN"
click "$MAIN" 338 38     # palette: band
click "$MAIN" 300 150    # on the page
click "$MAIN" 404 38     # palette: label
click "$MAIN" 200 120    # on the band
click "$MAIN" 642 189    # inspector: the label's Caption value (fourth row)
keys "$MAIN" ctrl+a
xdotool type --delay 20 "Hello smoke"
keys "$MAIN" Return      # commits the edit
click "$MAIN" 86 38      # Save: untitled, so the save dialog asks
DIALOG=$(wait_window "Save")
check $? "Save asks for a file name"
xdotool windowfocus --sync "$DIALOG" type --delay 20 "$REPORT"
keys "$DIALOG" Return
wait_window "Lumari Reports Designer \[$REPORT\]" >/dev/null
check $? "the caption names the saved file"
[ -f "$REPORT" ]; check $? "the report file exists"
grep -q "object vxrBand1: TvxrBand" "$REPORT"; check $? "the file holds the band"
grep -q "object vxrLabel1: TvxrLabel" "$REPORT"; check $? "the file holds the label"
grep -qF "Caption = '#39'Hello smoke'#39" "$REPORT"; check $? "the file holds the Caption set in the inspector"
keys "$MAIN" alt+f x     # File, Exit
wait_exit; check $? "Exit quits"

# ---- second run: the file from the command line, preview -------------------------
start_program "$WORK/run2.log" "Lumari Reports Designer \[$REPORT\]" "started with the file, the caption names it" "$PROGRAM" "$REPORT"
BEFORE=$(md5sum "$REPORT")
keys "$MAIN" alt+f p     # File, Preview
PREVIEW=$(wait_window "Preview")
check $? "the preview opens"
xdotool getwindowname "$MAIN" | grep -q "(running)"; check $? "the caption says the report runs"
keys "$PREVIEW" Escape
wait_gone "Preview"; check $? "Esc closes the preview"
wait_window "Lumari Reports Designer \[$REPORT\]$" >/dev/null; check $? "the caption is back as it was"
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits without asking"
[ "$(md5sum "$REPORT")" = "$BEFORE" ]; check $? "the file is untouched"
[ ! -e "${REPORT%.lm}.~lm" ]; check $? "no backup without a second save"
grep -q "smoke.lm" "$XDG_CONFIG_HOME/LumariReports/LumariReports.ini"; check $? "the recent list keeps the file"

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"; cat "$WORK/run1.log" "$WORK/run2.log"; exit 1
fi
exit 0

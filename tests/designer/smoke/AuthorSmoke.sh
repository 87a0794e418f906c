#!/bin/bash
# A report author's walk through the designer on a real X server with a
# window manager, widgets found by name through the accessibility bus: open
# the orders sample, see the page in the inspector, change its margin there,
# resize a label by its grab handle, press Esc in the inspector, save, and
# check the file and the stored panel width.
# Usage (under xvfb-run): AuthorSmoke.sh <LumariReports> <source folder>
# LM_SMOKE_SHOTS=<folder> keeps the screenshots (look at them).
set -u
PROGRAM=$1
SOURCE=$2
source "$(dirname "$0")/../../support/SmokeSetup.sh" author

# The sample and its database, as scripts/run.sh makes them.
REPORT=$WORK/orders/orders.lm
mkdir -p "$WORK/orders"
cp "$SOURCE/examples/orders/orders.lm" "$REPORT"
sqlite3 "$WORK/orders/sample.db" <"$SOURCE/examples/data/sample.sql"
INI=$XDG_CONFIG_HOME/LumariReports/LumariReports.ini

# A page-text value of an object in the saved file: file_value <object> <property>
file_value() { report_value "$REPORT" "$@"; }

start_desktop

start_program "$WORK/run.log" "Lumari Reports Designer \[$REPORT\]" "the designer opens the sample" "$PROGRAM" "$REPORT"
xdotool windowsize --sync "$MAIN" 1200 900 windowmove --sync "$MAIN" 20 20 windowfocus --sync "$MAIN"
sleep 1
shot "$SHOTS/author-1-opened.png"

# The component list shows the inspector's current object.
shown() { inspector_shown; }

# ---- the page in the inspector -----------------------------------------------------------
[ "$(shown)" = "vxrPage1: TvxrPage" ]; check $? "after opening, the inspector shows the page"
read -r _ _ NAMEW _ < <(atspi --print extents "table cell" Background --showing)
[ "${NAMEW:-0}" -ge 75 ]; check $? "the inspector's names are readable at start (${NAMEW:-no} pixels wide)"
atspi_click filler Title
[ "$(shown)" = "Title: TvxrLabel" ]; check $? "a click on a label shows the label"
read -r FX FY FW FH < <(atspi --print extents filler PageFooter)
xdotool mousemove $((FX + FW / 2)) $((FY + FH + 25)) click 1   # the empty page below the last band
sleep 0.3
[ "$(shown)" = "vxrPage1: TvxrPage" ]; check $? "a click on an empty part of the page shows the page"
read -r BX BY BW BH < <(atspi --print extents filler RegionHeader)
xdotool mousemove $((BX + BW - 40)) $((BY + BH / 2)) click 1   # the band, clear of its label
sleep 0.3
[ "$(shown)" = "RegionHeader: TvxrBand" ]; check $? "a click on a band shows the band"
keys "$MAIN" Escape                   # up to its group band
keys "$MAIN" Escape                   # and to the page
[ "$(shown)" = "vxrPage1: TvxrPage" ]; check $? "Esc from a band shows the page"

# ---- the page's left margin, typed in the inspector ----------------------------------------
BEFORE=$(file_value vxrPage1 PageSettings.Margins.Left)
expand_row PageSettings
expand_row Margins
click_value Left --index 1            # the first Left is the page's own
keys "$MAIN" ctrl+a
xdotool type --delay 20 "250"
keys "$MAIN" Return
shot "$SHOTS/author-2-margin.png"

# ---- a label resized by its bottom-right grab handle ---------------------------------------
atspi_click filler HeadCustomer
[ "$(shown)" = "HeadCustomer: TvxrLabel" ]; check $? "a click selects the label"
read -r LX LY LW LH < <(atspi --print extents filler HeadCustomer)
xdotool mousemove $((LX + LW)) $((LY + LH)) mousedown 1
sleep 0.2
xdotool mousemove $((LX + LW + 20)) $((LY + LH + 10))
sleep 0.2
xdotool mousemove $((LX + LW + 40)) $((LY + LH + 20))
sleep 0.3
shot "$SHOTS/author-3-dragging.png"
xdotool mouseup 1
sleep 0.5
shot "$SHOTS/author-4-resized.png"
read -r _ _ LW2 LH2 < <(atspi --print extents filler HeadCustomer)
[ "$LW2" -ge "$((LW + 32))" ] && [ "$LH2" -gt "$LH" ]   # the grid may snap the edges
check $? "the handle drag resized the label ($LW x $LH -> $LW2 x $LH2)"

# ---- Esc in the inspector -------------------------------------------------------------------
read -r _ _ IW _ < <(atspi --print extents frame "Object inspector")
click_value Caption
keys "$MAIN" Escape
keys "$MAIN" Escape
sleep 0.3
shot "$SHOTS/author-5-escape.png"
[ "$(shown)" = "HeadCustomer: TvxrLabel" ]; check $? "after Esc the inspector still shows the label"
read -r _ _ IW2 _ < <(atspi --print extents frame "Object inspector" --showing)
[ -n "$IW2" ] && [ "$IW2" -ge "$((IW - 2))" ]
check $? "Esc in the inspector keeps its width ($IW -> ${IW2:-gone})"

# ---- save, quit, check the file ----------------------------------------------------------------
keys "$MAIN" alt+f s
sleep 1
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits"
AFTER=$(file_value vxrPage1 PageSettings.Margins.Left)
[ "$AFTER" = 250 ]; check $? "the page's left margin was saved ($BEFORE -> $AFTER)"
W=$(file_value HeadCustomer MMWidth)
H=$(file_value HeadCustomer MMHeight)
[ "${W:-0}" -gt 560 ] && [ "${H:-0}" -gt 45 ]; check $? "the resized label was saved (560 x 45 -> $W x $H)"
STORED=$(sed -n 's/^ObjectInspector=//p' "$INI")
[ "${STORED:-0}" -ge 122 ]; check $? "a usable inspector width is stored (${STORED:-none})"

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"; cat "$WORK/run.log"; exit 1
fi
exit 0

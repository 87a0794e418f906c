#!/bin/bash
# The designer's inspector and menu keys on a real X server with a window
# manager, widgets found through the accessibility bus: a refused name is
# reported once and its text never reaches the object clicked next, a save
# from the tool bar keeps the selection for the keys typed after it, a long
# caption is edited whole, and the keys the menus show act.
# Usage (under xvfb-run): InspectorSmoke.sh <LumariReports>
# LM_SMOKE_SHOTS=<folder> keeps the screenshots (look at them).
set -u
PROGRAM=$1
source "$(dirname "$0")/../../support/SmokeSetup.sh" inspector

# A page with one band, Detail, holding one label, RowQty, at its left.
REPORT=$WORK/names.lm
cat >"$REPORT" <<'EOF'
object Report: TLumariReport
  Page.Strings = (
    'object Form1: TForm'
    '  object vxrPage1: TvxrPage'
    '    PageSettings.PageSize = psA4'
    '    object Detail: TvxrBand'
    '      Top = 0'
    '      MMHeight = 300'
    '      object RowQty: TvxrLabel'
    '        MMLeft = 0'
    '        MMTop = 0'
    '        MMWidth = 400'
    '        MMHeight = 45'
    '        AutoSize = False'
    '        Caption = ''Quantity'''
    '      end'
    '    end'
    '  end'
    'end')
  DebugMode = False
end
EOF
value() { report_value "$REPORT" "$@"; }
close_box() { atspi_click "push button" OK --wait 2; }
no_box() { ! atspi --print count "push button" OK --wait 0 | grep -qv '^0$'; }
type_value() {   # type_value <property> <text>: typed over, then Enter
    click_value "$1"
    keys "$MAIN" ctrl+a
    xdotool type --delay 20 "$2"
    keys "$MAIN" Return
}

start_desktop
start_program "$WORK/run.log" "Lumari Reports Designer \[$REPORT\]" "the designer opens the report" "$PROGRAM" "$REPORT"
xdotool windowsize --sync "$MAIN" 1200 900 windowmove --sync "$MAIN" 20 20 windowfocus --sync "$MAIN"
sleep 1
read -r DX DY DW DH < <(atspi --print extents filler Detail)

# ---- a refused name, once ---------------------------------------------------------------
atspi_click filler RowQty
[ "$(inspector_shown)" = "RowQty: TvxrLabel" ]; check $? "a click selects the label"
type_value Name "Row Qty"
shot "$SHOTS/inspector-1-refused.png"
TEXT=$(atspi --print text label "valid component name" --contains --wait 3)
[ "$TEXT" = "'Row Qty' is not a valid component name" ]; check $? "the refusal quotes the name once ($TEXT)"
close_box
xdotool mousemove $((DX + DW / 2)) $((DY + DH + 60)) click 1   # the page below the band
sleep 0.5
no_box; check $? "a click elsewhere does not bring the box back"
atspi_click filler RowQty
no_box; check $? "nor does a click on the label"
[ "$(inspector_shown)" = "RowQty: TvxrLabel" ]; check $? "the label is shown again"

# ---- an existing name, then copy, Esc and paste on the band ---------------------------------
type_value Name Detail
TEXT=$(atspi --print text label "already exists" --contains --wait 3)
[ "$TEXT" = "A component named Detail already exists" ]; check $? "an existing name is refused ($TEXT)"
close_box
xdotool mousemove $((DX + DW - 40)) $((DY + DH / 2)) click 1   # the band, clear of its label
sleep 0.5
no_box; check $? "clicking the band after the refusal shows no box"
[ "$(inspector_shown)" = "Detail: TvxrBand" ]; check $? "the band is shown"
keys "$MAIN" ctrl+c
keys "$MAIN" Escape
keys "$MAIN" ctrl+v
xdotool mousemove $((DX + DW / 2)) $((DY + DH + 200)) click 1
sleep 0.5
shot "$SHOTS/inspector-2-pasted.png"
no_box; check $? "copy, Esc, paste and a click on the page show no box"
[ "$(inspector_shown)" = "vxrPage1: TvxrPage" ]; check $? "the click on the page shows the page"

# ---- Save from the tool bar keeps the selection -------------------------------------------
atspi_click filler RowQty
click_value Caption
atspi_click "push button" Save
sleep 1
shot "$SHOTS/inspector-3-saved.png"
[ "$(inspector_shown)" = "RowQty: TvxrLabel" ]; check $? "after Save the inspector still shows the label"
keys "$MAIN" ctrl+a
xdotool type --delay 20 "Total"
keys "$MAIN" Return
atspi_click "push button" Save
sleep 1
[ "$(value RowQty Caption)" = Total ]; check $? "the text typed after Save went to the label's Caption ($(value RowQty Caption))"
[ -z "$(value vxrPage1 Background)" ]; check $? "and not to the page's Background"

# ---- a long caption, edited from an enumeration's row -------------------------------------------
LONG="Orders of the last quarter, with their amounts and customers, by region."
type_value Caption "$LONG"
click_value Alignment
click_value Caption
keys "$MAIN" End
xdotool type --delay 20 "!"
keys "$MAIN" Return
shot "$SHOTS/inspector-4-long.png"

# ---- the keys the menus show ----------------------------------------------------------------
xdotool mousemove $((DX + DW / 2)) $((DY + DH + 200)) click 1   # the surface has the focus
sleep 0.3
keys "$MAIN" ctrl+s
# A long text is written over several lines of the page text.
grep -q "region\.!" "$REPORT" && grep -q "Orders of the last quarter" "$REPORT"
check $? "Ctrl+S saves, with the long caption whole"
keys "$MAIN" F11
[ "$(atspi --print count "table cell" Caption --showing --wait 0)" = 0 ]; check $? "F11 hides the inspector"
shot "$SHOTS/inspector-5-f11.png"
keys "$MAIN" F11
atspi --print count "table cell" Caption --showing --wait 3 >/dev/null; check $? "F11 shows it again"
keys "$MAIN" F12
[ "$(atspi --print count "push button" "Toggle Breakpoint" --showing --wait 0)" = 0 ]; check $? "F12 hides the code window"
keys "$MAIN" F12

# ---- quit, check the file -----------------------------------------------------------------------
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits"
grep -q "object Detail: TvxrBand" "$REPORT"; check $? "the band keeps its name in the file"
! grep -q "object TvxrBand" "$REPORT"; check $? "no object is saved without a name"
grep -q "region\.!" "$REPORT"; check $? "the caption typed after Save reached the label, whole"

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"; cat "$WORK/run.log"; exit 1
fi
exit 0

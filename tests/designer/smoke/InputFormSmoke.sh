#!/bin/bash
# The input-form designer in the designer program on a real X server, driven
# with xdotool: open "Input Form Designer" over a report with a prompted
# variable, drag an edit onto the form, save it, close the window, save the
# report, quit; start again with the file, check its InputForm block, and
# check that the preview's prompt shows the designed form.
# Usage (under xvfb-run): InputFormSmoke.sh <LumariReports>
# Clicks are at window coordinates of the default layout (Fusion style).
set -u
PROGRAM=$1
WORK=$(mktemp -d /tmp/lm-inputform-smoke-XXXXXX)
trap 'kill $PID 2>/dev/null; rm -rf "$WORK"' EXIT
REPORT=$WORK/prompt.lm
FAILURES=0
PID=

# check, wait_window, wait_gone, click, drag, keys, smoke_home, start_program, wait_exit
source "$(dirname "$0")/../../support/XdotoolSteps.sh"
smoke_home "$WORK"

cat >"$REPORT" <<'LM'
object Report: TLumariReport
  Variables = <
    item
      Name = 'Customer'
      Value = 'Smith'
      Prompt = True
      DataType = itString
    end>
end
LM

# ---- first run: design the input form, save it and the report ---------------------
start_program "$WORK/run1.log" "Lumari Reports Designer \[$REPORT\]" "the designer starts with the report" "$PROGRAM" "$REPORT"
keys "$MAIN" alt+e i     # Edit, Input Form
FORM=$(wait_window "Input Form Designer")
check $? "Input Form opens the input-form designer"
[ -n "$FORM" ] || { cat "$WORK/run1.log"; exit 1; }
xdotool windowfocus --sync "$FORM"
click "$FORM" 381 17            # palette: Edit
drag "$FORM" 40 150 180 172     # on the designed form
keys "$FORM" ctrl+s
keys "$FORM" Escape
wait_gone "Input Form Designer"; check $? "Esc closes the saved form without asking"
click "$MAIN" 86 38             # Save
for _ in $(seq 1 50); do grep -q "TlmEdit" "$REPORT" && break; sleep 0.1; done
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits"
grep -q "InputForm.Strings = (" "$REPORT"; check $? "the report holds an InputForm block"
grep -q "'  object lmEdit1: TlmEdit'" "$REPORT"; check $? "the block holds the placed edit"

# ---- second run: the preview prompts with the designed form -------------------------
start_program "$WORK/run2.log" "Lumari Reports Designer \[$REPORT\]" "started again with the file" "$PROGRAM" "$REPORT"
keys "$MAIN" alt+f p     # File, Preview
PROMPT=$(wait_window "Set Variables")
check $? "the preview asks for the variables"
if [ -n "$PROMPT" ]; then
    # The designed form (500 wide) with the button panel below it, not the
    # variable grid.
    xdotool getwindowgeometry "$PROMPT" | grep -q "Geometry: 500x545"
    check $? "the prompt shows the designed form ($(xdotool getwindowgeometry "$PROMPT" | grep Geometry))"
    keys "$PROMPT" Escape
    wait_gone "Set Variables"; check $? "Esc cancels the prompt"
fi
wait_gone "Preview"; check $? "a cancelled prompt runs nothing"
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits"

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"; cat "$WORK/run1.log" "$WORK/run2.log"; exit 1
fi
exit 0

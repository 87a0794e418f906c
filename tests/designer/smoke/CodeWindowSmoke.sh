#!/bin/bash
# The code window and the debugger on a real X server with a window manager,
# widgets found by name through the accessibility bus: open a copy of the
# orders sample that carries DebugMode = False and an OnPrint handler, check
# on a screenshot that the code is drawn at a readable height, set a
# breakpoint in the handler and see the preview's run hold on it (the held
# line white on blue) until Run, change the title's font through the font
# dialog, save, and check the file.
# Usage (under xvfb-run): CodeWindowSmoke.sh <LumariReports> <source folder>
# LM_SMOKE_SHOTS=<folder> keeps the screenshots (look at them).
set -u
PROGRAM=$1
SOURCE=$2
source "$(dirname "$0")/../../support/SmokeSetup.sh" code

# The sample and its database, as scripts/run.sh makes them, with a handler
# on the title's OnPrint. The handler's statement is line 5 of the code.
REPORT=$WORK/orders/orders.lm
mkdir -p "$WORK/orders"
sqlite3 "$WORK/orders/sample.db" <"$SOURCE/examples/data/sample.sql"
awk -v q="'" '
    function line(text) { print "    " q text q }
    index($0, "object Title: TvxrLabel") { title = 1 }
    title && index($0, "Font.Style = [fsBold]") {
        print; line("        OnPrint = " q q "TitleOnPrint" q q); title = 0; next
    }
    /^  DebugMode = False/ {
        print "  Code.Strings = ("
        line("var Printed: Integer;"); line("")
        line("procedure TitleOnPrint;"); line("begin"); line("  Printed := Printed + 1;"); line("end;")
        line(""); line("begin"); print "    " q "end." q ")"
    }
    { print }
' "$SOURCE/examples/orders/orders.lm" >"$REPORT"
grep -q "TitleOnPrint" "$REPORT" && grep -q "^  DebugMode = False" "$REPORT"
check $? "the report file carries the handler and DebugMode = False"

# A label's value in the saved file, quotes dropped: file_value <object> <property>
file_value() { report_value "$REPORT" "$@"; }

# The tallest run of rows holding dark pixels in a part of a screenshot:
# ink_height <png> <x> <y> <width> <height>. Text of a 17-pixel font makes
# runs of about 12 to 16 rows; the run of a line number counts the same.
ink_height() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 55% -negate -scale "1x$5!" \
        -depth 8 txt:- 2>/dev/null |
        awk -F'[(),]' 'NR > 1 { dark = ($3 + 0 > 0); if (dark) { run++; if (run > best) best = run } else run = 0 }
                       END { print best + 0 }'
}

# Pixels of the pure blue of the held line in a part of a screenshot:
# blue_pixels <png> <x> <y> <width> <height>
blue_pixels() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- 2>/dev/null | grep -c "#0000FF"
}

start_desktop

start_program "$WORK/run.log" "Lumari Reports Designer \[$REPORT\]" "the designer opens the report" "$PROGRAM" "$REPORT"
xdotool windowmove "$MAIN" 0 0 windowsize "$MAIN" 1270 990
xdotool windowfocus --sync "$MAIN"
sleep 1

# ---- the code is readable ---------------------------------------------------------------------
read -r EX EY EW EH < <(atspi --print extents "*" "Code editor")
[ -n "${EH:-}" ]; check $? "the code editor is found (${EX:-?} ${EY:-?} ${EW:-?} x ${EH:-?})"
# With no stored layout the panel shows about fifteen lines of 17 pixels.
[ "${EH:-0}" -ge 240 ]; check $? "the code panel shows a screenful of code (${EH:-?} pixels high)"
shot "$SHOTS/code-1-opened.png"
INK=$(ink_height "$SHOTS/code-1-opened.png" "$EX" "$EY" "$((EW - 20))" "$((EH - 20))")
[ "$INK" -ge 10 ] && [ "$INK" -le 24 ]
check $? "the code's text is drawn at a readable height ($INK pixels)"

# ---- a breakpoint in the OnPrint handler holds the run ----------------------------------------
atspi_click "*" "Code editor"
keys "$MAIN" ctrl+Home Down Down Down Down
atspi_click "push button" "Toggle Breakpoint"
shot "$SHOTS/code-2-breakpoint.png"
keys "$MAIN" alt+f p     # File, Preview
ASK=$(wait_window "Set Variables")
check $? "the run asks for the report's variables first"
[ -n "$ASK" ] && keys "$ASK" Return
sleep 3
shot "$SHOTS/code-3-held.png"
BLUE=$(blue_pixels "$SHOTS/code-3-held.png" "$EX" "$EY" "$EW" "$EH")
[ "$BLUE" -gt 200 ]; check $? "the run holds on the handler's line, white on blue ($BLUE blue pixels)"
xdotool search --onlyvisible --name "^Preview" >/dev/null 2>&1
[ $? -ne 0 ]; check $? "no preview while the run is held"
# Held on each page's title: Run holds again at the next page's.
atspi_click "push button" "Run"
sleep 2
shot "$SHOTS/code-4-held-again.png"
# The breakpoint off (the caret is on the held line), Run finishes.
atspi_click "push button" "Toggle Breakpoint"
atspi_click "push button" "Run"
PREVIEW=$(wait_window "Preview")
check $? "without the breakpoint Run lets the run finish and the preview opens"
sleep 1
shot "$SHOTS/code-5-preview.png"
[ -n "$PREVIEW" ] && keys "$PREVIEW" Escape
wait_gone "Preview"
xdotool windowfocus --sync "$MAIN"
sleep 0.5

# ---- the title's font through the font dialog -----------------------------------------------
atspi_click "*" Title
[ "$(atspi --print count "combo box" "Title: TvxrLabel")" -ge 1 ]
check $? "the title is selected"
atspi_click "*" Font --showing
keys "$MAIN" ctrl+Return    # the row's dialog
DIALOG=$(wait_window "Select Font")
check $? "the font dialog opens"
sleep 0.5
shot "$SHOTS/code-6-font-dialog.png"
SIZE=$(atspi --print text "text" "Size" --wait 2 2>/dev/null || true)
[ "$SIZE" = 14 ]; check $? "the dialog starts from the title's size (${SIZE:-?})"
[ -n "$DIALOG" ] && keys "$DIALOG" alt+s ctrl+a
xdotool type --delay 20 "20"
sleep 0.3
shot "$SHOTS/code-7-font-chosen.png"
[ -n "$DIALOG" ] && keys "$DIALOG" Return
wait_gone "Select Font"; check $? "OK closes the font dialog"
sleep 0.5
shot "$SHOTS/code-8-font-applied.png"

# ---- save, quit, check the file ------------------------------------------------------------------
keys "$MAIN" alt+f s
sleep 1
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits"
[ "$(file_value Title Font.Size)" = 20 ]; check $? "the title's new size was saved ($(file_value Title Font.Size))"
[ "$(file_value Title Font.Name)" = Arial ]
check $? "the title keeps its face ($(file_value Title Font.Name))"
[ "$(file_value Title Font.Style)" = "[fsBold]" ]; check $? "the title stays bold ($(file_value Title Font.Style))"
grep -q "^  DebugMode = False" "$REPORT"; check $? "DebugMode is written back as it was read"

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"; cat "$WORK/run.log"; exit 1
fi
exit 0

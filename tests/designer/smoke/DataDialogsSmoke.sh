#!/bin/bash
# The designer's data dialogs on a real X server with a window manager,
# widgets found by name through the accessibility bus, on the orders sample:
# in the dataset editor every Test tries the database the frame shows, a
# parameter no variable supplies is named, and the Data page filters by
# typing; the fields of a new memory table are typed row after row with
# Tab; Enter on the focused OK of "Set Variables" runs the preview; an
# untitled report is previewed under "Preview".
# Usage (under xvfb-run): DataDialogsSmoke.sh <LumariReports> <source folder>
# LM_SMOKE_SHOTS=<folder> keeps the screenshots (look at them).
set -u
PROGRAM=$1
SOURCE=$2
source "$(dirname "$0")/../../support/SmokeSetup.sh" data-dialogs

# orders_sample
source "$(dirname "$0")/../../support/SampleReports.sh"
REPORT=$WORK/orders/orders.lm
orders_sample "$SOURCE/examples" "$WORK/orders"

# Whether a message box of that title says the text; it is closed with the
# button named (its default button when none is): box_says <title> <text> [button]
box_says() {
    local box said
    box=$(wait_window "^$1\$") || return 1
    [ "$(atspi --print count label "$2" --contains)" -ge 1 ]
    said=$?
    if [ $# -ge 3 ]; then atspi_click "push button" "$3" --showing; else keys "$box" Return; fi
    wait_gone "^$1\$"
    return $said
}
# Types into the dataset editor's database edit (left of its "..." button).
type_database() {
    local x y w h
    read -r x y w h < <(atspi --print extents "push button" "..." --showing) || return 1
    xdotool mousemove $((x - 100)) $((y + h / 2)) click 1 key ctrl+a type --delay 10 "$1"
    sleep 0.3
}
# Replaces the text of the SQL editor.
type_sql() {
    local x y w h
    read -r x y w h < <(atspi --print extents "push button" "Test" --showing) || return 1
    xdotool mousemove $((x + 100)) $((y - 60)) click 1 key ctrl+a type --delay 10 "$1"
    sleep 0.3
}

start_desktop

start_program "$WORK/run.log" "Lumari Reports Designer \[$REPORT\]" "the designer opens the sample" "$PROGRAM" "$REPORT"
xdotool windowsize --sync "$MAIN" 1000 760 windowmove --sync "$MAIN" 20 20 windowfocus --sync "$MAIN"
sleep 1

# ---- the dataset editor ----------------------------------------------------------------
atspi_click "menu item" Edit --showing
atspi_click "menu item" Datasets --showing
LIST=$(wait_window "^Datasets$")
check $? "Edit, Datasets opens the list"
keys "$LIST" alt+e        # Edit the selected query, Orders
EDIT=$(wait_window "^Edit dataset$")
check $? "Edit opens the dataset editor"
sleep 0.5
atspi_click "push button" Test --showing
box_says Info "Test OK."; check $? "Test of the sample's database says Test OK."
type_database "$WORK/orders/missing.db"
atspi_click "push button" Test --showing
shot "$SHOTS/data-dialogs-1-missing.png"
box_says Error "Unable to open database file"; check $? "Test of a database that is not there says so"
atspi_click "push button" OK --showing
box_says Question "Connection was not tested. Continue anyway?" No; check $? "OK then asks as for an untested connection"
xdotool search --onlyvisible --name "^Edit dataset$" >/dev/null; check $? "No keeps the editor open"
type_database "$WORK/orders/sample.db"
type_sql "select c.name, o.quantity from orders o join customers c on c.id = o.customer_id where o.quantity >= :MinQty"
atspi_click "push button" Test --showing
shot "$SHOTS/data-dialogs-2-parameter.png"
box_says Error "The parameter :MinQty has no value: the report has no variable MinQty."
check $? "a parameter no variable supplies is named"
type_sql "select c.name, o.quantity from orders o join customers c on c.id = o.customer_id where o.quantity >= :MinQuantity"
atspi_click "push button" Test --showing
box_says Info "Test OK."; check $? "with the report's variable the test runs"
atspi_click "page tab" Data --showing
sleep 0.5
[ "$(atspi --print count "table cell" Lesnina --showing)" -ge 1 ]; check $? "the Data page shows the tested records"
atspi_click "table cell" Lesnina --showing
xdotool type --delay 50 "fr"
sleep 1.5
shot "$SHOTS/data-dialogs-3-filtered.png"
[ "$(atspi --print count "table cell" Fructal --showing)" -ge 1 ] &&
    [ "$(atspi --print count "table cell" Lesnina --showing)" = 0 ]
check $? "typing fr in the name column shows Fructal's orders only"
! xdotool search --onlyvisible --name "^Error$" >/dev/null 2>&1; check $? "no error while filtering"
keys "$EDIT" Escape
wait_gone "^Edit dataset$"
keys "$LIST" alt+c
wait_gone "^Datasets$"

# ---- a memory table typed with Tab ----------------------------------------------------------
atspi_click "menu item" Edit --showing
atspi_click "menu item" "Memory Tables" --showing
TABLES=$(wait_window "^MemTablesForm$")
check $? "Edit, Memory Tables opens the list"
keys "$TABLES" alt+a
ADD=$(wait_window "^Add memory table$")
check $? "Add asks for the new table"
sleep 0.3
xdotool type --delay 30 "Lines"
read -r X Y W H < <(atspi --print extents "table cell" "Field Name" --showing)
xdotool mousemove $((X + W / 2)) $((Y + H + H / 2)) click 1   # the first field's name
sleep 0.3
for text in LineNo Integer 4 Note String; do
    xdotool type --delay 30 "$text"
    xdotool key Tab
    sleep 0.3
done
xdotool type --delay 30 "37"
xdotool key Return
sleep 0.3
shot "$SHOTS/data-dialogs-4-fields.png"
[ "$(atspi --print count "table cell" Note --showing)" = 1 ] &&
    [ "$(atspi --print count "table cell" 37 --showing)" = 1 ]
check $? "Tab from the last cell started a second row that took the typing"
keys "$ADD" alt+o
wait_gone "^Add memory table$"; check $? "OK takes both fields"
[ "$(atspi --print count "list item" Lines --showing)" = 1 ]; check $? "the list shows the new table"
keys "$TABLES" alt+c
wait_gone "^MemTablesForm$"

# ---- Set Variables: Enter on the focused OK -----------------------------------------------------
keys "$MAIN" alt+f p      # File, Preview: the variables first
ASK=$(wait_window "^Set Variables$")
check $? "Preview asks for the variables"
sleep 0.5
keys "$ASK" Tab           # from the value to OK
shot "$SHOTS/data-dialogs-5-ok-focused.png"
keys "$ASK" Return
PREVIEW=$(wait_window "^Preview")
check $? "Enter on the focused OK runs the preview"
[ -n "$PREVIEW" ] && keys "$PREVIEW" Escape
wait_gone "^Preview"

# ---- an untitled report --------------------------------------------------------------------------
atspi_click "push button" New --showing
QUESTION=$(wait_window "^Question$")   # the memory table changed the report
[ -n "$QUESTION" ] && atspi_click "push button" No --showing
wait_window "Lumari Reports Designer \[Untitled\]" >/dev/null; check $? "New makes an untitled report"
atspi_click "push button" Preview --showing
PREVIEW=$(wait_window "^Preview")
check $? "the untitled report previews"
shot "$SHOTS/data-dialogs-6-untitled.png"
[ "$(xdotool getwindowname "$PREVIEW" 2>/dev/null)" = "Preview" ]; check $? "under the caption \"Preview\" alone"
[ -n "$PREVIEW" ] && keys "$PREVIEW" Escape
wait_gone "^Preview"
keys "$MAIN" alt+f x
wait_exit; check $? "Exit quits"

if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed"; cat "$WORK/run.log"; exit 1
fi
exit 0

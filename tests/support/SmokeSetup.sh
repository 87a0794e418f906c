# The start the designer's smoke walks share: a scratch folder WORK (gone at
# the end), the screenshots' folder SHOTS (LM_SMOKE_SHOTS when set), the
# failure count, the steps of XdotoolSteps.sh (check, wait_window, wait_gone,
# keys, drag, smoke_home, start_program, wait_exit, report_value) and of
# AtspiSteps.sh (start_desktop, stop_desktop, atspi, atspi_click,
# atspi_dclick, shot, inspector_shown, click_value, expand_row), and a trap
# that ends the program and the desktop.
# Sourced (bash): source SmokeSetup.sh <short name of the walk>
WORK=$(mktemp -d "/tmp/lm-$1-smoke-XXXXXX")
SHOTS=${LM_SMOKE_SHOTS:-$WORK/shots}
mkdir -p "$SHOTS"
FAILURES=0
PID=

source "$(dirname "${BASH_SOURCE[0]}")/XdotoolSteps.sh"
smoke_home "$WORK"
source "$(dirname "${BASH_SOURCE[0]}")/AtspiSteps.sh"
trap 'kill $PID 2>/dev/null; stop_desktop; rm -rf "$WORK"' EXIT

# Steps the smoke scripts of the programs share: checks that print "ok" or
# "FAIL" and count failures in FAILURES, and xdotool steps that wait for
# windows and send keys and clicks. Sourced by the scripts (bash).

check() {   # check <condition result> <what>
    if [ "$1" = 0 ]; then echo "ok   $2"; else echo "FAIL $2"; FAILURES=$((FAILURES + 1)); fi
}

# A fresh home, settings and runtime folder under <folder> for the program
# under test, on the X server, with no update check.
smoke_home() {   # smoke_home <folder>
    export HOME=$1/home XDG_CONFIG_HOME=$1/config XDG_DATA_HOME=$1/data LUMARI_COMMON_APPDATA=$1/common
    export XDG_RUNTIME_DIR=$1/runtime QT_QPA_PLATFORM=xcb LUMARI_NEW_VERSION_URL= LUMARI_DOWNLOAD_URL=
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# A window manager, as on a desktop (focus and dialogs behave as there),
# when openbox is installed; its pid in WM (empty without one).
start_window_manager() {
    WM=
    command -v openbox >/dev/null || return 0
    openbox --sm-disable >/dev/null 2>&1 &
    WM=$!
    sleep 1
}

# A picture of the screen, kept as <LM_SMOKE_SHOTS>/<SHOT_PREFIX><name>.png
# when LM_SMOKE_SHOTS names a folder.
shoot() {   # shoot <name>
    [ -n "${LM_SMOKE_SHOTS:-}" ] && import -window root "$LM_SMOKE_SHOTS/${SHOT_PREFIX:-}$1.png" 2>/dev/null
    return 0
}

# Starts the program in the background (its pid in PID) and waits for its
# main window (its id in MAIN); without the window it prints the log and
# ends the script.
start_program() {   # start_program <log> <title> <what> <program> <argument>...
    local log=$1 title=$2 what=$3
    shift 3
    "$@" >"$log" 2>&1 &
    PID=$!
    MAIN=$(wait_window "$title")
    check $? "$what"
    [ -n "$MAIN" ] || { cat "$log"; exit 1; }
}

# Waits up to ten seconds for the program started last (PID) to end.
wait_exit() {
    for _ in $(seq 1 100); do
        kill -0 "$PID" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# Waits for a visible window whose name matches; prints its id.
wait_window() {
    for _ in $(seq 1 100); do
        local id
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    return 1
}

wait_gone() {
    for _ in $(seq 1 100); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

click() {   # click <window> <x> <y>
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.3
}

keys() {   # keys <window> <key>...
    local w=$1; shift
    xdotool windowfocus --sync "$w" key --clearmodifiers "$@"
    sleep 0.3
}

drag() {   # drag <window> <x1> <y1> <x2> <y2>, the left button held while moving
    xdotool mousemove --window "$1" "$2" "$3" mousedown 1
    sleep 0.2
    xdotool mousemove --window "$1" $((($2 + $4) / 2)) $((($3 + $5) / 2))
    sleep 0.2
    xdotool mousemove --window "$1" "$4" "$5"
    sleep 0.2
    xdotool mouseup 1
    sleep 0.3
}

# Starts the program, waits for its window, sends it each xdotool step (a
# short pause after each), waits for the program to end and prints what it
# wrote. Each wait has its own time limit, so a test fails instead of
# hanging. Output goes through files in the folder named.
# drive_window <folder> <title> <step>... -- <program> <argument>...
drive_window() {
    local dir=$1 title=$2; shift 2
    local steps=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do steps+=("$1"); shift; done
    shift
    "$@" >"$dir/out" 2>"$dir/err" &
    local pid=$! wid step
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$title" | head -1)
    if [ -z "$wid" ]; then echo "no window '$title' appeared"; kill "$pid"; cat "$dir/out" "$dir/err"; return 1; fi
    xdotool windowfocus --sync "$wid"
    sleep 0.5   # Qt takes the focus in its own time
    for step in "${steps[@]}"; do xdotool $step; sleep 0.2; done
    timeout 20 tail --pid="$pid" -f /dev/null || { echo "the program did not end"; kill "$pid"; cat "$dir/err"; return 1; }
    cat "$dir/out"
}

# A property's value in a saved report's page text, quotes dropped:
# report_value <report file> <object> <property>
report_value() {
    awk -v obj="object $2:" -v prop="$3 = " '
        index($0, obj) { inside = 1; next }
        inside && index($0, "object ") { exit }
        inside && index($0, prop) { v = substr($0, index($0, prop) + length(prop)); gsub(/\x27|#39|\r/, "", v); print v; exit }
    ' "$1"
}

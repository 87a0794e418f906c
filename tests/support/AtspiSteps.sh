# Steps for smoke scripts that find widgets by role and name through the
# accessibility bus instead of screen positions. Sourced by the scripts
# (bash), under xvfb-run (DISPLAY set).
#
#   start_desktop        a session bus, the accessibility bus and a window
#                        manager (openbox); exports what the program needs
#                        (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, QT_QPA_PLATFORM=xcb)
#   stop_desktop         stops what start_desktop started (call it from the
#                        script's EXIT trap)
#   atspi <args>         runs atspi_find.py (see its head for the options),
#                        e.g. atspi --print text text "Left"
#   atspi_click <role> <name> [more atspi_find.py options]
#                        clicks the middle of the widget; fails when missing
#   atspi_dclick <role> <name> [options]   the same with a double click
#   shot <file>          a screenshot of the whole screen (PNG), to look at
#   inspector_shown      the designer inspector's component list entry
#   click_value <name> [options]   clicks the value cell right of a property's
#                        name cell in the designer's inspector
#   expand_row <name> [options]    clicks the expander left of it
#
# Start the program after start_desktop, in the background; atspi waits up to
# ten seconds (--wait) for a widget to appear.

ATSPI_FIND="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi_find.py"
DESKTOP_PIDS=()

start_desktop() {
    local line
    while read -r line; do
        case $line in
        DBUS_SESSION_BUS_ADDRESS=*) export "${line%;}" ;;
        DBUS_SESSION_BUS_PID=*) line=${line#DBUS_SESSION_BUS_PID=}; DESKTOP_PIDS+=("${line%;}") ;;
        esac
    done < <(dbus-launch --sh-syntax | sed "s/'//g")
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    DESKTOP_PIDS+=($!)
    openbox --sm-disable >/dev/null 2>&1 &
    DESKTOP_PIDS+=($!)
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=0
    sleep 1   # the window manager takes the screen in its own time
}

stop_desktop() {
    local pid
    for pid in "${DESKTOP_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    DESKTOP_PIDS=()
}

atspi() {
    /usr/bin/python3 "$ATSPI_FIND" "$@"
}

atspi_click() {
    local at
    at=$(atspi "$@") || return 1
    # shellcheck disable=SC2086
    xdotool mousemove $at click 1
    sleep 0.3
}

atspi_dclick() {
    local at
    at=$(atspi "$@") || return 1
    # shellcheck disable=SC2086
    xdotool mousemove $at click --repeat 2 --delay 80 1
    sleep 0.3
}

shot() {
    import -window root "$1" 2>/dev/null
}

inspector_shown() {
    atspi --print text "combo box" "" --contains --showing
}

click_value() {
    local x y w h
    read -r x y w h < <(atspi --print extents "table cell" "$1" --showing "${@:2}") || return 1
    xdotool mousemove $((x + w + 15)) $((y + h / 2)) click 1
    sleep 0.3
}

expand_row() {
    local x y w h
    read -r x y w h < <(atspi --print extents "table cell" "$1" --showing "${@:2}") || return 1
    xdotool mousemove $((x - 7)) $((y + h / 2)) click 1
    sleep 0.3
}

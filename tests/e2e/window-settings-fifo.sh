#!/usr/bin/env bash
# The window with a FIFO that nobody writes to at the settings store's path or at its journal's (run through
# with-xvfb): a message box says the settings are not used, the window opens once it is answered, and its close mark
# ends the program at once with status 0; the FIFO is still there, untouched.
# Usage: window-settings-fifo.sh PATH-TO-VANTREL
set -euo pipefail
vantrel=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

fail() {
    echo "window_settings_fifo: $*" >&2
    exit 1
}

main_size=424x431

# window_sized is|not WIDTHxHEIGHT: the id of a visible window titled "Vantrel" of that size (the main window) or of
# another (the message box, whose size follows its text), once there is one.
window_sized() {
    local window WIDTH HEIGHT X Y SCREEN WINDOW
    for _ in $(seq 200); do
        for window in $(xdotool search --onlyvisible --name '^Vantrel$' 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$window")"
            if [[ $1 == is && ${WIDTH}x$HEIGHT == "$2" || $1 == not && ${WIDTH}x$HEIGHT != "$2" ]]; then
                echo "$window"
                return 0
            fi
        done
        sleep 0.05
    done
    return 1
}

for where in store journal; do
    export XDG_CONFIG_HOME=$work/$where
    store=$XDG_CONFIG_HOME/vantrel/registry.sqlite3
    mkdir -p "$XDG_CONFIG_HOME/vantrel"
    if [[ $where == journal ]]; then
        # A store of ours first, written by a run of command-line mode that finds nothing to encode.
        env -u DISPLAY "$vantrel" "$work/none.wav" 2>/dev/null || true
        [[ -f $store ]] || fail "$where: no store was written"
        fifo=$store-journal
    else
        fifo=$store
    fi
    mkfifo "$fifo"

    "$vantrel" 2>"$work/$where.err" &
    pid=$!
    box=$(window_sized not $main_size) || fail "$where: no message box at the start"
    xdotool windowfocus --sync "$box" key Return
    main=$(window_sized is $main_size) || fail "$where: no main window after the message box"
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove $((X + 408)) $((Y + 11)) click 1
    for _ in $(seq 100); do
        state=$(ps -o stat= -p "$pid") || break
        [[ $state == Z* ]] && break
        sleep 0.05
    done
    if ps -o stat= -p "$pid" | grep -qv '^Z'; then
        kill -KILL "$pid"
        fail "$where: the program was still running 5 seconds after its close mark"
    fi
    status=0
    wait "$pid" || status=$?
    [[ $status == 0 ]] || fail "$where: the program ended with status $status"
    [[ -p $fifo ]] || fail "$where: the FIFO was not left alone"
done

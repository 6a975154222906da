#!/usr/bin/env bash
# The real program without arguments, under X (run through with-xvfb): its window opens at its place, the encoder
# choice is clicked, and the Quit picture or the close mark ends the program with status 0 after saving the choice.
# Usage: form1_program.sh PATH-TO-VANTREL
set -euo pipefail
vantrel=$1
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config SDL_AUDIODRIVER=dummy

fail() {
    echo "form1_program: $*" >&2
    exit 1
}

# run_once NAME CLICKS...: starts the program, clicks each window-relative place X,Y in turn, waits for its end.
run_once() {
    local name=$1
    shift
    "$vantrel" &
    local pid=$!
    local window
    window=$(xdotool search --sync --onlyvisible --name '^Vantrel$' | head -n1)
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [[ $X,$Y,$WIDTH,$HEIGHT == 70,94,424,431 ]] || fail "$name: window at $X,$Y size ${WIDTH}x$HEIGHT"
    for place in "$@"; do
        xdotool mousemove $((70 + ${place%,*})) $((94 + ${place#*,})) click 1
    done
    local status=0
    wait "$pid" || status=$?
    [[ $status == 0 ]] || fail "$name: the program ended with status $status"
}

stored_encoder() {
    sqlite3 "$config/vantrel/registry.sqlite3" "SELECT hex(data) FROM key_values WHERE name = 'DefaultEncoder'"
}

option2=330,368
quit=116,410
close=408,11

run_once "TOMPG, then Quit" "$option2" "$quit"
[[ $(stored_encoder) == 544F4D504700 ]] || fail "Quit saved $(stored_encoder), not TOMPG and its NUL"

# The saved choice comes back: Option2 is set at the next start, so closing at once saves TOMPG again.
run_once "the close mark" "$close"
[[ $(stored_encoder) == 544F4D504700 ]] || fail "the close mark saved $(stored_encoder), not TOMPG and its NUL"

#!/usr/bin/env bash
# The real program without arguments, under X (run through with-xvfb): its window opens at its place, the encoder
# choice is clicked, and the Quit picture or the close mark ends the program with status 0 after saving the choice.
# Quit ends it at once also while the preview plays a file that it cannot play in time or into a device that blocks.
# Usage: form1-program.sh PATH-TO-VANTREL
set -euo pipefail
vantrel=$1
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config SDL_AUDIODRIVER=dummy

fail() {
    echo "form1_program: $*" >&2
    exit 1
}

# start NAME: starts the program in the background (its id in $pid) and waits for its window at its place.
start() {
    "$vantrel" &
    pid=$!
    local window X Y WIDTH HEIGHT SCREEN WINDOW
    window=$(xdotool search --sync --onlyvisible --name '^Vantrel$' | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [[ $X,$Y,$WIDTH,$HEIGHT == 70,94,424,431 ]] || fail "$1: window at $X,$Y size ${WIDTH}x$HEIGHT"
}

# click X,Y...: clicks each window-relative place in turn.
click() {
    for place in "$@"; do
        xdotool mousemove $((70 + ${place%,*})) $((94 + ${place#*,})) click 1
    done
}

# ended_within SECONDS: whether the program has ended by then (a child that has ended waits as a zombie).
ended_within() {
    local state
    for _ in $(seq $(($1 * 20))); do
        state=$(ps -o stat= -p "$pid") || return 0
        [[ $state == Z* ]] && return 0
        sleep 0.05
    done
    return 1
}

# finish NAME: the program ends soon, with status 0.
finish() {
    if ! ended_within 5; then
        kill -KILL "$pid"
        fail "$1: the program was still running 5 seconds after its end"
    fi
    local status=0
    wait "$pid" || status=$?
    [[ $status == 0 ]] || fail "$1: the program ended with status $status"
}

run_once() {
    start "$1"
    click "${@:2}"
    finish "$1"
}

stored_encoder() {
    sqlite3 "$config/vantrel/registry.sqlite3" "SELECT hex(data) FROM key_values WHERE name = 'DefaultEncoder'"
}

# The preview of the file typed into the input field, into SDL's disk driver writing to `sink`, then Quit.
play_then_quit() {
    local name=$1 wave=$2 sink=$3 playing=$4
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$sink start "$name"
    click "$input"
    xdotool type --delay 0 "$wave"
    click "$play"
    $playing || fail "$name: the preview did not start"
    click "$quit"
    finish "$name"
}

# A thread of the program waits for a reader of the FIFO it opened.
blocked_on_fifo() {
    for _ in $(seq 200); do
        grep -qs '^wait_for_partner$' /proc/"$pid"/task/*/wchan && return 0
        sleep 0.05
    done
    return 1
}

option2=330,368
quit=116,410
close=408,11
input=200,145
play=306,180

run_once "TOMPG, then Quit" "$option2" "$quit"
[[ $(stored_encoder) == 544F4D504700 ]] || fail "Quit saved $(stored_encoder), not TOMPG and its NUL"

# The saved choice comes back: Option2 is set at the next start, so closing at once saves TOMPG again.
run_once "the close mark" "$close"
[[ $(stored_encoder) == 544F4D504700 ]] || fail "the close mark saved $(stored_encoder), not TOMPG and its NUL"

# A header that claims 1 Hz: 1000 frames of 16-bit mono, a quarter of an hour at that rate.
head -c 2000 /dev/zero | tr '\0' '@' | sox -t raw -r 1 -c 1 -b 16 -e signed - "$config/one-hertz.wav"
play_then_quit "Quit while a 1 Hz file plays" "$config/one-hertz.wav" "$config/sink.raw" true

# A device that never takes the sound: the disk driver opens a FIFO that nobody reads.
sox -n -r 44100 -c 2 "$config/tone.wav" synth 2 sine 440
mkfifo "$config/sink.fifo"
play_then_quit "Quit while the device blocks" "$config/tone.wav" "$config/sink.fifo" blocked_on_fifo
[[ $(stored_encoder) == 544F4D504700 ]] || fail "Quit while playing saved $(stored_encoder), not TOMPG and its NUL"

# sink_holds FILE BYTES: whether the sink has taken that much within ten seconds.
sink_holds() {
    for _ in $(seq 200); do
        (($(stat -c %s "$1" 2>/dev/null || echo 0) >= $2)) && return 0
        sleep 0.05
    done
    return 1
}

# The first click on Play after the start sounds the whole file at its level: the sound's libraries load only once
# the window is up, and a click that comes before them waits for them instead of being lost. The sink gets 32-bit
# float stereo at 44100 Hz; the left channel of a sine at half scale is above a quarter of full scale for two thirds
# of its 2 seconds.
sox -n -r 44100 -c 2 -b 16 "$config/half.wav" synth 2 sine 440 vol 0.5
first=$config/first.raw
play_then_quit "Play at once after the start" "$config/half.wav" "$first" "sink_holds $first $((44100 * 8 * 2))"
loud=$(od -An -v -f -w8 "$first" | awk '{ if ($1 > 0.25 || $1 < -0.25) n++ } END { print n + 0 }')
((loud > 55000 && loud < 62000)) || fail "the first Play sounded $loud frames above a quarter of full scale, not 58800"
peak=$(od -An -v -f -w8 "$first" | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { printf "%d", m * 1000 }')
((peak > 480 && peak < 520)) || fail "the first Play peaked at $peak/1000 of full scale, not 500"

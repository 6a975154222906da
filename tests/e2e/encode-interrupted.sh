#!/usr/bin/env bash
# An encoder stopped by SIGTERM, SIGINT or SIGHUP in the middle of a run leaves neither a file under the output's name
# nor its temporary file, nor does one whose starter dies after asking the system to kill it then (as vantrel-console
# does, with SIGKILL). The input is a pipe that we fill only in part, so the run is surely in the middle when the
# signal comes, however fast the encoder is.
# The same for the real console killed outright.
# Usage: encode-interrupted.sh ENCODER CONSOLE (vantrel-l3enc, vantrel-console)
set -euo pipefail
encoder=$1
console=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
temporary_exists() { compgen -G "$work/.out.mp3.*" >/dev/null; }
wait_for() {
    local deadline=$((SECONDS + 30))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.02
    done
}

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 3 sine 440

for signal in TERM INT HUP; do
    mkfifo "$work/in.wav"
    "$encoder" "$work/in.wav" "$work/out.mp3" -br 128000 -sr 44100 2>"$work/stderr" &
    pid=$!
    exec 3>"$work/in.wav"
    head -c 200000 "$work/tone.wav" >&3
    if wait_for temporary_exists; then
        kill -s "$signal" "$pid"
    else
        fail "$signal: no temporary file appeared: $(cat "$work/stderr")"
        kill -s KILL "$pid"
    fi
    status=0
    wait "$pid" || status=$?
    exec 3>&-
    expected=$((128 + $(kill -l "$signal")))
    ((status == expected)) || fail "$signal: exit status $status, not $expected"
    [[ ! -e $work/out.mp3 ]] || fail "$signal: the output was written"
    ! temporary_exists || fail "$signal: the temporary file was left behind"
    rm -f "$work/in.wav" "$work/out.mp3" "$work"/.out.mp3.*
done

# A starter of its own between us and the encoder, so that killing it kills no one else.
gone() { [[ ! -e /proc/$1 ]] || grep -q '^State:[[:space:]]*Z' "/proc/$1/status"; }
mkfifo "$work/in.wav"
bash -c 'setpriv --pdeathsig KILL "$@" & echo $! >"$0"; wait' "$work/encoder.pid" \
    "$encoder" "$work/in.wav" "$work/out.mp3" -br 128000 -sr 44100 2>"$work/stderr" &
starter=$!
exec 3>"$work/in.wav"
head -c 200000 "$work/tone.wav" >&3
if wait_for temporary_exists; then
    kill -s KILL "$starter"
    wait_for gone "$(cat "$work/encoder.pid")" || fail "starter killed: the encoder runs on"
else
    fail "starter killed: no temporary file appeared: $(cat "$work/stderr")"
    kill -s KILL "$starter"
fi
wait "$starter" || true
exec 3>&-
[[ ! -e $work/out.mp3 ]] || fail "starter killed: the output was written"
! temporary_exists || fail "starter killed: the temporary file was left behind"

rm -f "$work/in.wav"

# The first process whose parent is the one given, from /proc (the fourth field of stat, after the name in brackets).
child_of() {
    local stat
    for stat in /proc/[0-9]*/stat; do
        [[ $(sed 's/.*) //' "$stat" 2>/dev/null | cut -d' ' -f2) == "$1" ]] && { basename "$(dirname "$stat")"; return; }
    done
}

# The console, without a display as on a server, killed with SIGKILL in the middle of its encoder's run.
mkfifo "$work/in.wav"
env -u DISPLAY -u WAYLAND_DISPLAY "$console" --output "$work/out.mp3" -- \
    "$encoder" "$work/in.wav" "$work/out.mp3" -br 128000 -sr 44100 2>"$work/stderr" &
console_pid=$!
exec 3>"$work/in.wav"
head -c 200000 "$work/tone.wav" >&3
if wait_for temporary_exists; then
    encoder_pid=$(child_of "$console_pid")
    kill -s KILL "$console_pid"
    wait_for gone "$encoder_pid" || fail "console killed: the encoder runs on"
else
    fail "console killed: no temporary file appeared: $(cat "$work/stderr")"
    kill -s KILL "$console_pid"
fi
wait "$console_pid" || true
exec 3>&-
[[ ! -e $work/out.mp3 ]] || fail "console killed: the output was written"
! temporary_exists || fail "console killed: the temporary file was left behind"

echo "$((5 - failures)) passed, $failures failed"
((failures == 0))

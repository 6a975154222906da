#!/bin/sh
# Stands in for a command-line encoder in the console's tests: prints its progress as "fake: N%" rewritten in place,
# then ends with $FAKE_STATUS (0 by default). With $FAKE_HOLD set it waits at $FAKE_PERCENT% (42 by default) until
# that file exists. Every signal it gets is appended to $FAKE_SIGNALS; with $FAKE_STUBBORN set it ignores SIGTERM,
# with $FAKE_NOHUP SIGHUP. $FAKE_CREATE makes it write its output (its second argument) first; $FAKE_TAIL is
# printed (printf's %b) before it ends; $FAKE_BURST=N makes it print N bytes "x" at once and end, and nothing else.
record() { [ -n "$FAKE_SIGNALS" ] && echo "$1" >>"$FAKE_SIGNALS"; }
if [ -n "$FAKE_STUBBORN" ]; then
    trap 'record TERM' TERM
else
    trap 'record TERM; exit 143' TERM
fi
if [ -n "$FAKE_NOHUP" ]; then
    trap 'record HUP' HUP
else
    trap 'record HUP; exit 129' HUP
fi
if [ -n "$FAKE_BURST" ]; then
    head -c "$FAKE_BURST" /dev/zero | tr '\0' x
    exit "${FAKE_STATUS:-0}"
fi
[ -n "$FAKE_CREATE" ] && printf 'partial' >"$2"
printf 'fake: encoding %s\n' "$2"
for percent in 0 10 ${FAKE_PERCENT:-42}; do
    printf '\rfake: %s%% ' "$percent"
    sleep 0.05
done
if [ -n "$FAKE_HOLD" ]; then
    while [ ! -e "$FAKE_HOLD" ]; do sleep 0.05; done
fi
printf '\rfake: 100%% \n'
[ -n "$FAKE_TAIL" ] && printf '%b' "$FAKE_TAIL"
exit "${FAKE_STATUS:-0}"

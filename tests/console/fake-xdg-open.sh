#!/bin/sh
# Stands in for xdg-open on the console's PATH: appends what it was asked to open to $FAKE_OPENED, a line each.
printf '%s\n' "$@" >>"$FAKE_OPENED"

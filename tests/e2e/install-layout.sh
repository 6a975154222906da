#!/usr/bin/env bash
# The window module is found from where the program is installed, in any layout: builds the vantrel program again
# for a layout with an absolute libdir and a deeper bin folder, installs it with the module of the build tree, and
# opens the main window from it on the X server in DISPLAY. The window runs until it is stopped; a program that cannot
# find or load its module ends at once, saying so.
# Usage: install-layout.sh SOURCE_DIR BUILD_DIR SANITIZE   (SANITIZE: the build tree's VANTREL_SANITIZE, ON or OFF)
set -euo pipefail
source_dir=$1
build=$2
sanitize=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

step() { "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log" >&2; exit 1; }; }

step cmake -S "$source_dir" -B "$work/build" -G Ninja -DVANTREL_TESTS=OFF -DVANTREL_SANITIZE="$sanitize" \
    -DCMAKE_INSTALL_PREFIX=/usr/local \
    -DCMAKE_INSTALL_BINDIR=games/bin -DCMAKE_INSTALL_LIBDIR=/opt/vantrel-libs
step cmake --build "$work/build" --target vantrel
root=$work/root
install -D "$work/build/vantrel" "$root/usr/local/games/bin/vantrel"
for module in vantrel-gui.so vantrel-sound.so; do
    install -D "$build/$module" "$root/opt/vantrel-libs/vantrel/$module"
done

status=0
timeout 15 "$root/usr/local/games/bin/vantrel" 2>"$work/stderr" || status=$?
if ((status != 124)); then
    echo "FAIL: the installed vantrel ended with status $status instead of showing its window:" >&2
    cat "$work/stderr" >&2
    exit 1
fi

# Ends at once with one line, saying what is wrong with the module.
expect_refusal() {
    local what=$1 said=$2 status=0
    "$root/usr/local/games/bin/vantrel" 2>"$work/stderr" || status=$?
    if ((status != 1)) || ! grep -qF "$said" "$work/stderr"; then
        echo "FAIL: $what: vantrel ended with status $status and said:" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
}
module=$root/opt/vantrel-libs/vantrel/vantrel-gui.so
echo 'int vantrel_module_version(void) { return 0; }' | cc -shared -fPIC -x c - -o "$module"
expect_refusal "a module of another version" "has interface version 0, and this program needs version 3"
rm "$module"
bin=$root/usr/local/games/bin
expect_refusal "no module" "vantrel-gui.so is missing from $bin and $bin/../../../../opt/vantrel-libs/vantrel"

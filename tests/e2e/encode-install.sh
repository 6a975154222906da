#!/usr/bin/env bash
# What `cmake --install` and `cpack -G DEB` make of a built tree: every file in its place, the desktop entry and the
# AppStream metainfo valid, and a Debian package that holds the same files and names the libraries they need.
# Usage: encode-install.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failures=0
check() {
    local what=$1
    shift
    if "$@" >"$work/output" 2>&1; then
        passed=$((passed + 1))
    else
        failures=$((failures + 1))
        echo "FAIL: $what" >&2
        cat "$work/output" >&2
    fi
}

id=org.example.Vantrel
installed=(
    bin/vantrel
    bin/vantrel-console
    bin/vantrel-l3enc
    bin/vantrel-tompg
    lib/vantrel/vantrel-gui.so
    lib/vantrel/vantrel-console-window.so
    lib/vantrel/vantrel-sound.so
    share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml
    share/icons/hicolor/32x32/apps/$id.png
    share/icons/hicolor/48x48/apps/$id.png
    share/icons/hicolor/scalable/apps/$id.svg
    share/man/man1/vantrel.1.gz
)

# Runs a step the checks depend on; its output only when it fails.
step() { "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log" >&2; exit 1; }; }

DESTDIR="$work/root" step cmake --install "$build" --prefix /usr
usr=$work/root/usr
for path in "${installed[@]}"; do
    check "installed $path" test -f "$usr/$path"
done
check "32x32 icon size" grep -q "32 x 32" <(file "$usr/share/icons/hicolor/32x32/apps/$id.png")
check "48x48 icon size" grep -q "48 x 48" <(file "$usr/share/icons/hicolor/48x48/apps/$id.png")
check "desktop entry valid" desktop-file-validate "$usr/share/applications/$id.desktop"
check "desktop entry opens WAV files" grep -qx "MimeType=audio/x-wav;audio/wav;audio/vnd.wave;" \
    "$usr/share/applications/$id.desktop"
check "metainfo valid" appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml"
check "man page renders without warnings" \
    bash -c "zcat '$usr/share/man/man1/vantrel.1.gz' | groff -man -ww -z 2>&1 | (! grep .)"

# Each module exports its entry points and nothing of the code built into it.
exports() {
    ! nm -D --defined-only "$build/$1" | awk '{ print $3 }' |
        grep -vxE "vantrel_(module_version|$2)|_init|_fini|_edata|_end|__bss_start"
}
check "window module exports only its entry points" exports vantrel-gui.so 'run_window|new_file_chooser|show_warning'
check "console window module exports only its entry points" exports vantrel-console-window.so run_console
check "sound module exports only its entry points" exports vantrel-sound.so new_sound_service

# The main window appears without loading the sound's libraries or D-Bus: only the modules that use them need them.
for module in vantrel-gui vantrel-console-window vantrel-sound; do
    readelf -d "$build/$module.so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >"$work/$module.needs"
done
check "window module needs neither SDL, libsndfile nor Qt D-Bus" \
    bash -c "! grep -E '^lib(SDL2|sndfile|Qt6DBus)' '$work/vantrel-gui.needs'"
check "console window module needs Qt D-Bus" grep -qx libQt6DBus.so.6 "$work/vantrel-console-window.needs"
check "sound module needs SDL" grep -qx libSDL2-2.0.so.0 "$work/vantrel-sound.needs"
check "sound module needs libsndfile" grep -qx libsndfile.so.1 "$work/vantrel-sound.needs"

step cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package"
debs=("$work"/package/*.deb)
deb=${debs[0]}
dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/contents"
for path in "${installed[@]}"; do
    check "packaged $path" grep -qx "./usr/$path" "$work/contents"
done
check "package named vantrel" grep -qx vantrel <(dpkg-deb -f "$deb" Package)
dpkg-deb -f "$deb" Depends | tr ',' '\n' | awk '{ print $1 }' >"$work/depends"
for package in libc6 libstdc++6 libmp3lame0 libsndfile1 libsqlite3-0 libqt6widgets6 libqt6dbus6 libsdl2-2.0-0 \
    qt6-qpa-plugins; do
    check "depends on $package" grep -qxF "$package" "$work/depends"
done
check "recommends xdg-utils" grep -qxF xdg-utils <(dpkg-deb -f "$deb" Recommends | tr ',' '\n' | awk '{ print $1 }')
dpkg-deb -f "$deb" Suggests | tr ',' '\n' | awk '{ print $1 }' >"$work/suggests"
for package in wine wine32; do
    check "suggests $package" grep -qxF "$package" "$work/suggests"
done

echo "$passed passed, $failures failed"
((failures == 0))

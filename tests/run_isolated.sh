#!/bin/sh
# Runs one test with its own HOME and XDG folders, so lock, log, settings and the picture library
# never touch the real ones. The folder is removed afterwards.
#
# A test on the X server (QT_QPA_PLATFORM=xcb) gets an X server of its own when Xvfb is at hand, so
# the windows of tests running side by side never take its focus or show in its grabs. Xvfb picks
# a free display itself and names it on a file descriptor. PAGEMOOR_TEST_SCREEN sets its size
# (1920x1080 when unset).
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/pagemoor-test.XXXXXX") || exit 1
mkdir -p "$root/home/Pictures" "$root/data" "$root/config" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
    XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" XDG_PICTURES_DIR="$root/home/Pictures" \
    PAGEMOOR_TEST_HOME="$root/home"

xvfb=
if [ "${QT_QPA_PLATFORM:-}" = xcb ] && [ -z "${PAGEMOOR_OWN_DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
    Xvfb -displayfd 3 -screen 0 "${PAGEMOOR_TEST_SCREEN:-1920x1080}x24" -nolisten tcp 3>"$root/display" 2>"$root/xvfb.log" &
    xvfb=$!
    tries=0
    while [ ! -s "$root/display" ] && [ $tries -lt 200 ] && kill -0 $xvfb 2>/dev/null; do
        sleep 0.05
        tries=$((tries + 1))
    done
    if [ ! -s "$root/display" ]; then
        echo "run_isolated: Xvfb did not start" >&2
        cat "$root/xvfb.log" >&2
        kill $xvfb 2>/dev/null
        rm -rf "$root"
        exit 1
    fi
    export DISPLAY=":$(head -n 1 "$root/display")" PAGEMOOR_OWN_DISPLAY=1
    unset XAUTHORITY
fi

cd "$root" || exit 1
"$@"
rc=$?
if [ -n "$xvfb" ]; then
    kill $xvfb 2>/dev/null
    wait $xvfb 2>/dev/null
fi
rm -rf "$root"
exit $rc

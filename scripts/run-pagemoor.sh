#!/bin/sh
# Installs what is missing, builds and starts Pagemoor (under Xvfb when there is no display).
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
export QTWEBENGINE_DISABLE_SANDBOX=1
if [ -n "${DISPLAY:-}" ]; then
    exec ./build/Pagemoor "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" ./build/Pagemoor "$@"

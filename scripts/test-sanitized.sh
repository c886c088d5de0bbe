#!/bin/sh
# The memory-safety run: installs what is missing, builds the libraries and the tests that need no
# window with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-sanitize (or
# $PAGEMOOR_SANITIZE_BUILD_DIR), and runs those tests. A sanitizer report fails its test.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh --test
build=${PAGEMOOR_SANITIZE_BUILD_DIR:-build-sanitize}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAGEMOOR_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
export QTWEBENGINE_DISABLE_SANDBOX=1
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$build" -L '^nowindow$' --output-on-failure -j "$(nproc)"

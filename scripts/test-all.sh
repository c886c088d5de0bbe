#!/bin/sh
# Installs what is missing, builds, and runs the whole suite under Xvfb; then the memory-safety run
# (scripts/test-sanitized.sh). Either failing fails the whole.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh --test
sh scripts/build.sh
export QTWEBENGINE_DISABLE_SANDBOX=1
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir build --output-on-failure -j "$(nproc)" || status=1
sh scripts/test-sanitized.sh || status=1
exit $status

#!/bin/sh
# Runs one test with its own HOME and XDG folders, so lock, log, settings and the picture library
# never touch the real ones. The folder is removed afterwards.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/pagemoor-test.XXXXXX") || exit 1
mkdir -p "$root/home/Pictures" "$root/data" "$root/config" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
    XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" XDG_PICTURES_DIR="$root/home/Pictures"
cd "$root" || exit 1
"$@"
rc=$?
rm -rf "$root"
exit $rc

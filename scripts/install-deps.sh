#!/bin/sh
# Installs every Debian package Pagemoor needs to build, run and test. Idempotent; silent when all
# is present. With --test it also makes the locales the tests use.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config clang-format
qtbase5-dev qtbase5-private-dev qtdeclarative5-dev qtdeclarative5-dev-tools qtquickcontrols2-5-dev
qt3d5-dev qtmultimedia5-dev libqt5multimedia5-plugins libqt5svg5-dev qtwebengine5-dev libqt5webview5-dev
libqt5virtualkeyboard5-dev qml-module-qtquick-controls qml-module-qtquick-controls2 qml-module-qtquick-dialogs
qml-module-qtquick-layouts qml-module-qtquick-window2 qml-module-qt-labs-settings qml-module-qt-labs-platform
qml-module-qt-labs-folderlistmodel qml-module-qtgraphicaleffects qml-module-qtquick-shapes
qml-module-qtwebengine qml-module-qtwebview qml-module-qtmultimedia qml-module-qtquick-virtualkeyboard
qml-module-qttest qml-module-qt3d qml-module-qtquick-scene3d qtvirtualkeyboard-plugin
gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
libmypaint-dev libjson-c-dev libopencv-dev libqzxing-dev libgmp-dev libcurl4-openssl-dev
p7zip-full ffmpeg xvfb xauth fonts-crosextra-carlito poppler-utils python3-pyftpdlib xdotool locales
chromium"
# The updater checks installer signatures with gpgv; its benchmark fetches with curl.
PACKAGES="$PACKAGES gnupg curl"
# Headers found by the build on their own (X11 window search, compositor check, CRC reference).
PACKAGES="$PACKAGES libx11-dev libxfixes-dev libxcb1-dev zlib1g-dev"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq $missing >/dev/null
fi

if [ "${1:-}" = "--test" ]; then
    for loc in "ru_RU.UTF-8 UTF-8"; do
        name=${loc%% *}
        if ! locale -a 2>/dev/null | grep -qi "^$(echo "$name" | sed 's/UTF-8/utf8/')\$"; then
            grep -q "^$loc" /etc/locale.gen 2>/dev/null || echo "$loc" >> /etc/locale.gen
            locale-gen >/dev/null
        fi
    done
fi

#!/bin/sh
# Builds, then opens the tool's window under Xvfb with a simulated USB printer
# and saves a PNG of each page to build/screenshots/.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
./scripts/install-deps.sh
if [ -z "$(fc-list :lang=zh family)" ]; then
    echo "screenshots.sh: no Chinese font installed (fonts-noto-cjk)" >&2
    exit 1
fi
./scripts/build.sh build
mkdir -p build/screenshots
# Without a window manager Xvfb refuses focus changes; Qt warns about each.
QT_LOGGING_RULES=qt.qpa.xcb.warning=false
export QT_LOGGING_RULES
exec tests/tool/with-xvfb.sh umockdev-wrapper \
    build/tests/tool/tool_screenshots/tool_screenshots "$top/build/screenshots"

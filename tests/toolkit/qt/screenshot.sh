#!/bin/sh
# Saves a picture of a layout of the skin as the Qt backend shows it:
#   screenshot.sh <build folder> [layout.xml] [picture.png]
# Uses a virtual X display (xvfb-run) when there is one, else Qt's offscreen platform.
set -eu
build=${1:?build folder}
layout=${2:-gallery.xml}
picture=${3:-gallery.png}
viewer="$build/tests/bin/toolkit_gallery"
if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1280x800x24" "$viewer" "$layout" --screenshot "$picture"
else
    QT_QPA_PLATFORM=offscreen "$viewer" "$layout" --screenshot "$picture"
fi
echo "$picture"

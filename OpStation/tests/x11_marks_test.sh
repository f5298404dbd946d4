#!/usr/bin/env bash
# The marks and notices test (x11marks_test.cpp) in a real X server, bare or under the window
# manager openbox; its screenshots go to the artefact directory.
# Usage (inside xvfb-run): x11_marks_test.sh <test binary> <artefact directory> <bare|openbox>
set -euo pipefail
TEST_BIN=$1 ART=$2 WM=$3
WORK=$(mktemp -d)
mkdir -p "$ART" "$WORK/tmp"
rm -f "$ART"/*.png
cleanup() {
  kill "${WM_PID:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
if [ "$WM" = openbox ]; then
  openbox > "$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || { echo "FAIL: openbox did not start" >&2; exit 1; }
fi
# The X libraries keep their caches to the end: no leak check here.
TMPDIR=$WORK/tmp ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none V46_ARTEFACTS=$ART \
  "$TEST_BIN"

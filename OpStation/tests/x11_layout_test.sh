#!/usr/bin/env bash
# The workstation's window in a real X server, bare or under the window manager openbox,
# against the demo server: with an alarm queued and the server hung (SIGSTOP), so that the
# accept button blinks red and the status bar is red, the whole accept button and the whole
# status bar are on the screen inside the window: maximized, at the window's minimum size,
# and (under openbox) brought back from maximized; the close dialog opens apart from the
# alarm panel. Every step leaves a screenshot.
# Usage (inside xvfb-run): x11_layout_test.sh <V46Server> <server data> <OpStation>
#                          <demo installation> <artefact directory> <bare|openbox>
set -euo pipefail
SERVER_BIN=$1 SERVER_DATA=$2 STATION_BIN=$3 STATION_DATA=$4 ART=$5 WM=$6
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
mkdir -p "$ART" "$WORK/tmp"
rm -f "$ART"/*.png
export TMPDIR=$WORK/tmp ASAN_OPTIONS=detect_leaks=0
cleanup() {
  [ -n "${SERVER_PID:-}" ] && kill -CONT "$SERVER_PID" 2>/dev/null
  kill "${STATION_PID:-}" "${SERVER_PID:-}" "${WM_PID:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  tail -n 20 "$WORK/station.log" >&2 2>/dev/null || true
  exit 1
}
# Polls `$1` (a command) up to $2 tenths of a second.
poll() {
  for _ in $(seq "$2"); do eval "$1" && return 0; sleep 0.1; done
  return 1
}
# Presses keys in window $1 as a keyboard would (XTEST into the focused window). Keys sent
# to a window with XSendEvent while xdotool sets the modifiers itself may leave a modifier
# held in the X server, after which every later key comes with it (Escape as Ctrl+Escape).
press_keys() {
  timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key "${@:2}"
}
wait_window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# The client area of the window: WIN_X WIN_Y WIN_W WIN_H.
window_geometry() {
  read -r WIN_X WIN_Y WIN_W WIN_H < <(xwininfo -id "$MAIN" |
    awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 }
         END { print x, y, w, h }')
}
# The screenshot $1 shows the whole accept button in red (it blinks: the grab is tried
# again) and the red status bar along the window's bottom, both inside the window and on
# the screen.
check_whole() {
  local name=$1 found=""
  # The window manager and the window may still be placing it.
  poll 'window_geometry; [ "$WIN_X" -ge 0 ] && [ "$WIN_Y" -ge 0 ] && [ $((WIN_X + WIN_W)) -le "$SCREEN_W" ] && [ $((WIN_Y + WIN_H)) -le "$SCREEN_H" ]' 50 ||
    fail "$name: window ${WIN_W}x$WIN_H+$WIN_X+$WIN_Y leaves the screen ${SCREEN_W}x$SCREEN_H"
  for _ in $(seq 30); do
    import -window root "$ART/$name.png"
    convert "$ART/$name.png" "$WORK/shot.ppm"
    python3 "$HERE/redblocks.py" "$WORK/shot.ppm" 200 > "$WORK/blocks"
    local accept bar
    accept=$(awk -v x0="$WIN_X" -v y0="$WIN_Y" -v x1=$((WIN_X + WIN_W)) -v y1=$((WIN_Y + WIN_H)) \
      '$3 >= 240 && $3 <= 300 && $4 >= 25 && $4 <= 40 && $1 >= x0 && $2 >= y0 && $1 + $3 <= x1 && $2 + $4 <= y1' "$WORK/blocks" | head -1)
    # The bar's message side: notes on the right of the bar (an alarm without sound, lost
    # controllers) have colours of their own.
    bar=$(awk -v x0="$WIN_X" -v w="$WIN_W" -v bottom=$((WIN_Y + WIN_H)) \
      '$3 >= w * 0.4 && $4 >= 15 && $1 >= x0 && $1 <= x0 + 2 && $2 + $4 <= bottom && $2 + $4 >= bottom - 4' "$WORK/blocks" | head -1)
    if [ -n "$accept" ] && [ -n "$bar" ]; then found="accept $accept, status bar $bar"; ACCEPT=$accept; break; fi
    # A random pause: grabs paced as evenly as the button's one-second blink may catch only
    # its grey half.
    sleep "0.$((RANDOM % 9 + 1))"
  done
  [ -n "$found" ] || fail "$name (${WIN_W}x$WIN_H): no whole accept button and status bar; red areas: $(head -3 "$WORK/blocks" | tr '\n' ';')"
  echo "$name ${WIN_W}x$WIN_H+$WIN_X+$WIN_Y: $found"
}
maximized() { xprop -id "$MAIN" _NET_WM_STATE | grep -q MAXIMIZED_VERT; }

read -r SCREEN_W SCREEN_H < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
if [ "$WM" = openbox ]; then
  openbox > "$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  poll 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' 100 || fail "openbox did not start"
fi
cp "$SERVER_BIN" "$STATION_BIN" "$WORK/" && cp -r "$SERVER_DATA"/. "$STATION_DATA"/. "$WORK/"
cd "$WORK"
./V46Server demo > server.log 2>&1 &
SERVER_PID=$!
poll '(exec 3<>/dev/tcp/127.0.0.1/8081) 2>/dev/null' 100 || fail "no server"

./OpStation > station.log 2>&1 &
STATION_PID=$!
LOGIN=$(wait_window "Параметры загрузки") || fail "no login dialog"
sleep 0.5
xdotool mousemove --window "$LOGIN" 80 80 click 1 && xdotool type --delay 30 "oper1"
xdotool mousemove --window "$LOGIN" 80 130 click 1 && xdotool type --delay 30 "pw"
xdotool key Return
MAIN=$(wait_window "ВР-ТЕК-АРМ - oper1") || fail "no main window"
sleep 3  # the plans are built at the first tick of the loading timer
python3 - <<'PY'
import json, socket
s = socket.create_connection(("127.0.0.1", 8081), timeout=5)
s.sendall(json.dumps({"Signature": "ID_DEMO_EVENT_SET", "KBDCode": "1"}, indent=3).encode() + b"\n\xf8\xef")
s.close()
PY
sleep 1
kill -STOP "$SERVER_PID"  # hung: the workstation notices the silence and turns the status bar red

check_whole maximized
window_geometry
[ "$WIN_H" -ge $((SCREEN_H * 9 / 10)) ] || fail "maximized window ${WIN_W}x$WIN_H does not fill the screen"
# The close dialog leaves the alarm panel in sight: the panel reaches from its caption
# (about 240 pixels above the accept button's foot) down to the accept button.
press_keys "$MAIN" ctrl+x
CLOSE=$(wait_window "Закрытие ВР-ТЕК-АРМ") || fail "no close dialog"
sleep 0.5
import -window root "$ART/close-dialog.png"
read -r AX AY AW AH <<< "$ACCEPT"
read -r DX DY DW DH < <(xwininfo -id "$CLOSE" |
  awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
PANEL_TOP=$((AY + AH - 240))
if [ "$DX" -lt $((AX + AW)) ] && [ $((DX + DW)) -gt "$AX" ] && [ "$DY" -lt $((AY + AH)) ] && [ $((DY + DH)) -gt "$PANEL_TOP" ]; then
  fail "the close dialog ${DW}x$DH+$DX+$DY covers the alarm panel ${AW}x$((AY + AH - PANEL_TOP))+$AX+$PANEL_TOP"
fi
[ $((DX + DW)) -le "$SCREEN_W" ] && [ $((DY + DH)) -le "$SCREEN_H" ] || fail "the close dialog leaves the screen"
echo "close dialog ${DW}x$DH+$DX+$DY apart from the alarm panel"
# A key sent before the dialog has the focus is lost: sent again until the dialog goes.
closed=""
for _ in $(seq 5); do
  press_keys "$CLOSE" Escape
  if poll '! xdotool search --onlyvisible --name "Закрытие ВР-ТЕК-АРМ" > /dev/null 2>&1' 10; then closed=1; break; fi
done
# Without a window manager the dialog may never get the focus; closing it is not what this
# test checks, and the window behind it is still measured.
[ -n "$closed" ] || echo "note: the close dialog did not take Escape; going on with it open"
if [ "$WM" = openbox ]; then
  # A double click on the title bar brings the window back from maximized.
  xdotool mousemove $((WIN_X + WIN_W / 2)) $((WIN_Y - 8)) click --repeat 2 --delay 80 1
  poll '! maximized' 50 || fail "the window stayed maximized"
  sleep 1  # the window manager's last move of the window
  check_whole restored
fi
read -r MIN_W MIN_H < <(xprop -id "$MAIN" WM_NORMAL_HINTS | awk '/minimum size/ { print $5, $7 }')
[ -n "$MIN_W" ] || fail "the window has no minimum size"
xdotool windowsize "$MAIN" "$MIN_W" "$MIN_H"
poll 'window_geometry; [ "$WIN_W" -eq "$MIN_W" ] && [ "$WIN_H" -eq "$MIN_H" ]' 50 || fail "no resize to ${MIN_W}x$MIN_H"
check_whole minimum
echo "OK at ${SCREEN_W}x$SCREEN_H ($WM): minimum size ${MIN_W}x$MIN_H"

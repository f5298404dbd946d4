#!/usr/bin/env bash
# The workstation in a real X server (one screen size per run) against the demo server:
# log in through the dialog, press a demo key through a second client, check that the
# window fits the screen and that the plan is drawn and the alarmed icon blinks; then the
# close dialog in both modes and with the server gone, the box of an unreachable server
# with the login dialog after it, and the box of a damaged armconf.dat (kept byte for byte).
# Every step leaves a screenshot in the artefact directory.
# Usage (inside xvfb-run): x11_window_test.sh <V46Server> <server data> <OpStation>
#                          <demo installation> <artefact directory>
set -euo pipefail
SERVER_BIN=$1 SERVER_DATA=$2 STATION_BIN=$3 STATION_DATA=$4 ART=$5
WORK=$(mktemp -d)
mkdir -p "$ART" "$WORK/tmp"
rm -f "$ART"/*.png
export TMPDIR=$WORK/tmp ASAN_OPTIONS=detect_leaks=0
cleanup() { kill "${STATION_PID:-}" "${SERVER_PID:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
# The workstation's own output goes with a failure: a run that ended it early says why.
fail() {
  echo "FAIL: $*" >&2
  tail -n 30 "$WORK/station.log" >&2 2>/dev/null || true
  exit 1
}
# Waits up to $2 seconds (20 unless given) for a window named $1 and prints its id. A
# search that meets a window closing under it (X error BadWindow, as when the login dialog
# goes) is tried again.
# Presses keys in window $1 as a keyboard would (XTEST into the focused window). Keys sent
# to a window with XSendEvent while xdotool sets the modifiers itself may leave a modifier
# held in the X server, after which every later key comes with it (Escape as Ctrl+Escape).
press_keys() {
  timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key "${@:2}"
}
wait_window() {
  local id
  for _ in $(seq $((${2:-20} * 10))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# A screenshot of the whole screen, which must show more than a blank area.
shot() {
  sleep 0.4
  import -window root "$ART/$1.png"
  local colours
  colours=$(identify -format %k "$ART/$1.png")
  [ "$colours" -gt 8 ] || fail "$1: $colours colours, nothing drawn"
}
start_station() {
  ./OpStation > station.log 2>&1 &
  STATION_PID=$!
}
log_in() {
  local login
  login=$(wait_window "Параметры загрузки") || fail "no login dialog"
  sleep 0.5
  xdotool mousemove --window "$login" 80 80 click 1 && xdotool type --delay 30 "oper1"
  xdotool mousemove --window "$login" 80 130 click 1 && xdotool type --delay 30 "pw"
  xdotool key Return
}
ended() { for _ in $(seq 50); do kill -0 "$STATION_PID" 2>/dev/null || return 0; sleep 0.1; done; return 1; }

read -r SCREEN_W SCREEN_H < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
cp "$SERVER_BIN" "$STATION_BIN" "$WORK/" && cp -r "$SERVER_DATA"/. "$STATION_DATA"/. "$WORK/"
cd "$WORK"
./V46Server demo > server.log 2>&1 &
SERVER_PID=$!
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/8081) 2>/dev/null && break; sleep 0.1; done

start_station
wait_window "Параметры загрузки" > /dev/null || fail "no login dialog"  # a slow start is no blank screen
shot login
log_in
MAIN=$(wait_window "ВР-ТЕК-АРМ - oper1") || fail "no main window"
sleep 3  # the plans are built at the first tick of the loading timer
read -r WIN_W WIN_H < <(xwininfo -id "$MAIN" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
[ "$WIN_W" -le "$SCREEN_W" ] && [ "$WIN_H" -le "$SCREEN_H" ] || fail "window ${WIN_W}x$WIN_H larger than the screen ${SCREEN_W}x$SCREEN_H"
[ "$WIN_H" -ge $((SCREEN_H * 9 / 10)) ] || fail "window ${WIN_W}x$WIN_H does not fill the screen ${SCREEN_W}x$SCREEN_H"

python3 - <<'PY'
import json, socket
s = socket.create_connection(("127.0.0.1", 8081), timeout=5)
s.sendall(json.dumps({"Signature": "ID_DEMO_EVENT_SET", "KBDCode": "1"}, indent=3).encode() + b"\n\xf8\xef")
s.close()
PY
sleep 2  # past the short blink that draws the eye to the alarmed icon
# Grabs a fifth of a second apart: whatever each grab costs, two of them fall into
# different halves of the 500 ms blink.
for n in 1 2 3 4 5; do import -window root "$ART/alarm-$n.png"; sleep 0.2; done

# The plan view lies at the top left of the window; the clock, the accept button (both
# change) and the event table lie outside this part.
PLAN=$((SCREEN_W * 55 / 100))x$((SCREEN_H * 6 / 10))+12+12
for n in 1 2 3 4 5; do convert "$ART/alarm-$n.png" -crop "$PLAN" +repage plan-$n.png; done
colours=$(identify -format %k plan-1.png)
[ "$colours" -gt 20 ] || fail "plan region has $colours colours: nothing drawn"
changed=0
for n in 2 3 4 5; do
  c=$(compare -metric AE plan-1.png plan-$n.png null: 2>&1 || true)
  [ "${c%%.*}" -gt "$changed" ] && changed=${c%%.*}
done
[ "$changed" -gt 0 ] || fail "no pixel of the plan changed between the grabs: the alarm does not blink"
[ "$changed" -lt 20000 ] || fail "$changed pixels changed: more than the blinking icon"

# The close dialog: change of user, then the exit with its note, then the exit with the
# server gone.
press_keys "$MAIN" ctrl+x
CLOSE=$(wait_window "Закрытие ВР-ТЕК-АРМ") || fail "no close dialog"
shot close-user
xdotool mousemove --window "$CLOSE" 40 40 click 1
shot close-exit
kill -9 "$SERVER_PID"
wait "$SERVER_PID" 2>/dev/null || true
xdotool mousemove --window "$CLOSE" 170 120 click 1 && xdotool type --delay 30 "pw"
xdotool key Return
# The dialog comes back with the result at once, or after the reconnection attempts of the
# clock that began when the server went (up to 10 s each, before and during the check).
sleep 1
CLOSE=$(wait_window "Закрытие ВР-ТЕК-АРМ" 45) || fail "no close dialog after the exit check"
shot close-unreachable
xdotool key Escape
sleep 1
shot lost
kill "$STATION_PID"
wait "$STATION_PID" 2>/dev/null || true

# No server: the box, then the login dialog with its result line.
start_station
log_in
wait_window "Ошибка подключения." > /dev/null || fail "no box for an unreachable server"
shot box-unreachable
xdotool key Return
wait_window "Параметры загрузки" > /dev/null || fail "no login dialog after the box"
shot login-unreachable
xdotool key Escape
ended || fail "the workstation did not end on Cancel"

# A damaged armconf.dat: named in a box, kept as it was.
head -c -1 Config/armconf.dat > damaged.dat
cp damaged.dat Config/armconf.dat
start_station
wait_window "Закрытие" > /dev/null || fail "no box for a damaged armconf.dat"
shot box-damaged
xdotool key Return
ended || fail "the workstation did not end after the box"
cmp -s damaged.dat Config/armconf.dat || fail "the damaged armconf.dat was changed"
echo "OK at ${SCREEN_W}x$SCREEN_H: $colours colours, $changed pixels blinked"

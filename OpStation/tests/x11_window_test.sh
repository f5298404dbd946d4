#!/usr/bin/env bash
# The workstation in a real X server against the demo server: log in through the dialog,
# press a demo key through a second client, and check two screenshots half a second apart:
# the plan is drawn (many colours) and the alarmed icon on it blinks (plan pixels change).
# Usage (inside xvfb-run): x11_window_test.sh <V46Server> <server data> <OpStation>
#                          <demo installation> <artefact directory>
set -euo pipefail
SERVER_BIN=$1 SERVER_DATA=$2 STATION_BIN=$3 STATION_DATA=$4 ART=$5
WORK=$(mktemp -d)
mkdir -p "$ART" "$WORK/tmp"
export TMPDIR=$WORK/tmp ASAN_OPTIONS=detect_leaks=0
cleanup() { kill "${STATION_PID:-}" "${SERVER_PID:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Waits up to 20 s for a window named $1 and prints its id. A search that meets a window
# closing under it (X error BadWindow, as when the login dialog goes) is tried again.
wait_window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

cp "$SERVER_BIN" "$STATION_BIN" "$WORK/" && cp -r "$SERVER_DATA"/. "$STATION_DATA"/. "$WORK/"
cd "$WORK"
./V46Server demo > server.log 2>&1 &
SERVER_PID=$!
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/8081) 2>/dev/null && break; sleep 0.1; done

./OpStation > station.log 2>&1 &
STATION_PID=$!
LOGIN=$(wait_window "Параметры загрузки") || fail "no login dialog"
sleep 0.5
xdotool mousemove --window "$LOGIN" 80 80 click 1 && xdotool type --delay 30 "oper1"
xdotool mousemove --window "$LOGIN" 80 130 click 1 && xdotool type --delay 30 "pw"
xdotool key Return
wait_window "ВР-ТЕК-АРМ - oper1" > /dev/null || fail "no main window"
sleep 3  # the plans are built at the first tick of the loading timer

python3 - <<'PY'
import json, socket
s = socket.create_connection(("127.0.0.1", 8081), timeout=5)
s.sendall(json.dumps({"Signature": "ID_DEMO_EVENT_SET", "KBDCode": "1"}, indent=3).encode() + b"\n\xf8\xef")
s.close()
PY
sleep 2  # past the short blink that draws the eye to the alarmed icon
# Grabs a fifth of a second apart: whatever each grab costs, two of them fall into
# different halves of the 500 ms blink.
for n in 1 2 3 4 5; do import -window root "$ART/opstation-$n.png"; sleep 0.2; done

# The plan view lies at the top left of the window; the clock (which changes) lies outside.
PLAN=560x560+20+20
for n in 1 2 3 4 5; do convert "$ART/opstation-$n.png" -crop $PLAN +repage plan-$n.png; done
colours=$(identify -format %k plan-1.png)
[ "$colours" -gt 20 ] || fail "plan region has $colours colours: nothing drawn"
changed=0
for n in 2 3 4 5; do
  c=$(compare -metric AE plan-1.png plan-$n.png null: 2>&1 || true)
  [ "${c%%.*}" -gt "$changed" ] && changed=${c%%.*}
done
[ "$changed" -gt 0 ] || fail "no pixel of the plan changed between the grabs: the alarm does not blink"
[ "$changed" -lt 20000 ] || fail "$changed pixels changed: more than the blinking icon"
kill -0 "$STATION_PID" || fail "the workstation ended"
echo "OK: $colours colours, $changed pixels blinked"

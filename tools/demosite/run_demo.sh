#!/usr/bin/env bash
# Runs the demo site from its directory: `V46Server demo`, and with a display the workstation
# on it, in the foreground; the server stops when the workstation ends (or on Ctrl-C).
# The workstation opens only on the demo server started here. On port 8081 of a site's
# machine the site's own server may listen: the demo's workstation would show the demo's
# plans with that server's objects, and the demo server would end at once beside it.
#   run_demo.sh DIR      DIR holds V46Server, OpStation and their files (setup.sh: build/run)
#   V46_DEMO_WAIT_S      how long the demo server may take to listen, in seconds (30)
set -euo pipefail
cd "$1"
port=8081
wait_s="${V46_DEMO_WAIT_S:-30}"

stop() {
  echo "The demo is not started: $*" >&2
  exit 1
}

# The listeners on the port, with their processes where this user may see them.
listeners() { ss -Hltnp "sport = :$port"; }

if [ -n "$(listeners)" ]; then
  stop "port $port is in use already, most likely by the server of a site (see" \
       "'systemctl status v46server' and 'ss -ltnp sport = :$port'). Stop that server first," \
       "or run the demo on a machine of its own."
fi
if [ -z "${DISPLAY:-}" ]; then
  exec ./V46Server demo
fi

./V46Server demo &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
deadline=$((SECONDS + wait_s))
# Until the listener on the port is this server: whatever else listens there is not the demo.
until [[ "$(listeners)" == *"pid=$server,"* ]]; do
  if ! kill -0 "$server" 2>/dev/null; then
    status=0
    wait "$server" || status=$?
    stop "its server ended with status $status before it listened on port $port (its output above says why)."
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    stop "its server does not listen on port $port after $wait_s s: another program holds the port" \
         "($(listeners | tr -s ' ' | cut -c1-200))."
  fi
  sleep 0.1
done
./OpStation

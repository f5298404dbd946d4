#!/usr/bin/env bash
# `bash setup.sh run` in a copy of the scripts, with stand-ins for the build (cmake,
# dpkg-query) and for the two programs it starts: the demo's workstation opens only on the
# demo server the script started, and a port 8081 that another server holds stops the
# script with its reason and a non-zero status.
#   setup_run_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
site=""  # the stand-in of a site's server while it runs
trap 'kill $site 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

tree="$work/tree"
mkdir -p "$tree/tools/demosite" "$tree/V46Server" "$work/bin" "$work/programs"
cp "$source_dir/setup.sh" "$tree/"
cp "$source_dir/tools/demosite/run_demo.sh" "$tree/tools/demosite/"
cp -r "$source_dir/V46Server/data" "$tree/V46Server/"

listen_py='import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("0.0.0.0", 8081))
s.listen()
open(sys.argv[1], "w").close()
while True:
    time.sleep(1)'

# The build's stand-ins: every package is there, and building makes the two programs.
printf '#!/bin/sh\nprintf "install ok installed"\n' > "$work/bin/dpkg-query"
cat > "$work/bin/cmake" <<EOF
#!/bin/sh
[ "\$1" = "--build" ] || exit 0
mkdir -p "\$2/V46Server" "\$2/OpStation" "\$2/demostation/Config"
cp "$work/programs/V46Server" "\$2/V46Server/V46Server"
cp "$work/programs/OpStation" "\$2/OpStation/OpStation"
EOF
# The demo server: listens (FAKE_SERVER=listen) or finds another server running (lock).
cat > "$work/programs/V46Server" <<EOF
#!/bin/sh
echo "\$*" > "$work/server.args"
if [ "\$FAKE_SERVER" = listen ]; then exec python3 -c '$listen_py' "$work/server.listening"; fi
echo "Error.   Application is running now! "
exit 255
EOF
cat > "$work/programs/OpStation" <<EOF
#!/bin/sh
touch "$work/station.ran"
EOF
chmod +x "$work/bin/"* "$work/programs/"*

# Runs setup.sh run; its status, its error output in $work/err.
run_setup() {  # DISPLAY value ("" for none), FAKE_SERVER
  rm -f "$work/station.ran" "$work/server.args" "$work/server.listening"
  local status=0
  env PATH="$work/bin:$PATH" DISPLAY="$1" FAKE_SERVER="$2" V46_DEMO_WAIT_S=20 \
    bash "$tree/setup.sh" run > "$work/out" 2> "$work/err" < /dev/null || status=$?
  echo "$status"
}
port_listened() { [ -n "$(ss -Hltn 'sport = :8081')" ]; }

# The site's own server holds the port.
python3 -c "$listen_py" "$work/site.listening" &
site=$!
for _ in $(seq 200); do [ -e "$work/site.listening" ] && break; sleep 0.05; done
[ -e "$work/site.listening" ] || fail "the stand-in of the site's server does not listen"
for display in ":99" ""; do
  for server in refuse listen; do
    case_name="a site's server on 8081, DISPLAY='$display', demo server $server"
    status="$(run_setup "$display" "$server")"
    [ "$status" -ne 0 ] || fail "$case_name: setup.sh ended with 0"
    grep -q "port 8081 is in use already" "$work/err" || fail "$case_name: no reason given: $(cat "$work/err")"
    [ ! -e "$work/station.ran" ] || fail "$case_name: the workstation was opened"
    [ ! -e "$work/server.args" ] || fail "$case_name: the demo server was started"
  done
done
kill "$site"
wait "$site" 2>/dev/null || true
site=""
for _ in $(seq 200); do port_listened || break; sleep 0.05; done

# The port is free, but the demo server ends at once (another server holds the lock).
status="$(run_setup ":99" refuse)"
[ "$status" -ne 0 ] || fail "a demo server that ended: setup.sh ended with 0"
grep -q "ended with status 255 before it listened" "$work/err" || fail "a demo server that ended: $(cat "$work/err")"
[ ! -e "$work/station.ran" ] || fail "a demo server that ended: the workstation was opened"

# The demo as it should run: the workstation on the demo server, which stops with it.
status="$(run_setup ":99" listen)"
[ "$status" -eq 0 ] || fail "the demo ended with $status: $(cat "$work/err")"
[ "$(cat "$work/server.args")" = "demo" ] || fail "the server was not started in demo mode"
[ -e "$work/station.ran" ] || fail "the workstation was not opened on the demo server"
for _ in $(seq 200); do port_listened || break; sleep 0.05; done
port_listened && fail "the demo server goes on after the workstation ended"
echo "setup.sh run opens the workstation only on its own demo server"

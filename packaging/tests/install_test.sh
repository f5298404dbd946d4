#!/usr/bin/env bash
# Installs the build into a temporary prefix, and with DESTDIR as a package is built, starts
# the installed server in demo mode from another working directory and checks that it
# answers a ping, that a second install keeps what the site changed, and that systemd
# accepts the unit.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
dir="$prefix/lib/v46"
unit="$prefix/lib/systemd/system/v46server.service"
cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

for file in V46Server RomTexts.txt Config/Demo/EventsDemoList.txt Config/Demo/RtoDemoList.txt "$unit" \
            "$prefix/share/doc/v46/README.md"; do
  case "$file" in /*) path="$file" ;; *) path="$dir/$file" ;; esac
  [ -e "$path" ] || fail "not installed: $path"
done
grep -qx "ExecStart=$dir/V46Server" "$unit" || fail "the unit does not start the installed server"

# The files a site may change, and the shipped workstation's when the build drew it.
site_files=(RomTexts.txt)
if [ -e "$build/demostation/Config/armconf.dat" ]; then
  site_files+=(Config/armconf.dat Config/Planes/floor1.jpg Config/Icons/plan_ref.bmp Config/Sound/Alarm.wav)
fi
files_below() { (cd "$1" && find . -type f | sort); }

# A package is built with DESTDIR: every file lands once below it, where the prefix says,
# and a second install keeps what the site changed there.
stage="$work/stage"
staged=/opt/v46-staged  # the prefix of the package; nothing is written outside $stage
DESTDIR="$stage" cmake --install "$build" --prefix "$staged" > "$work/stage.log" || { cat "$work/stage.log"; fail "cmake --install with DESTDIR"; }
stray="$(find "$stage" -type f ! -path "$stage$staged/*")"
[ -z "$stray" ] || fail "installed outside DESTDIR$staged: $stray"
[ "$(files_below "$stage$staged")" = "$(files_below "$prefix")" ] ||
  fail "an install with DESTDIR brings other files than one without: $(diff <(files_below "$prefix") <(files_below "$stage$staged"))"
for file in "${site_files[@]}"; do
  [ "$(find "$stage" -name "$(basename "$file")" -type f)" = "$stage$staged/lib/v46/$file" ] ||
    fail "$file is not installed once, at $stage$staged/lib/v46/$file"
done
grep -qx "ExecStart=$staged/lib/v46/V46Server" "$stage$staged/lib/systemd/system/v46server.service" ||
  fail "the packaged unit does not start the server where the package puts it"
for file in "${site_files[@]}"; do echo "site's own" > "$stage$staged/lib/v46/$file"; done
DESTDIR="$stage" cmake --install "$build" --prefix "$staged" > "$work/stage2.log" || { cat "$work/stage2.log"; fail "second cmake --install with DESTDIR"; }
for file in "${site_files[@]}"; do
  [ "$(cat "$stage$staged/lib/v46/$file")" = "site's own" ] || fail "a second install with DESTDIR overwrote $file"
done
[ "$(files_below "$stage$staged")" = "$(files_below "$prefix")" ] || fail "a second install with DESTDIR added files"

# A file the site changed survives a new install; a shipped one that is missing comes back.
if [ -e "$dir/Config/armconf.dat" ]; then
  echo "site's own" > "$dir/Config/armconf.dat"
fi
cp "$dir/RomTexts.txt" "$work/RomTexts.txt"
echo "site's own" > "$dir/RomTexts.txt"
rm "$dir/Config/Demo/README-keys.txt"
cmake --install "$build" --prefix "$prefix" > "$work/install2.log" || { cat "$work/install2.log"; fail "second cmake --install"; }
[ "$(cat "$dir/RomTexts.txt")" = "site's own" ] || fail "a second install overwrote RomTexts.txt"
if [ -e "$dir/Config/armconf.dat" ]; then
  [ "$(cat "$dir/Config/armconf.dat")" = "site's own" ] || fail "a second install overwrote armconf.dat"
fi
[ -e "$dir/Config/Demo/README-keys.txt" ] || fail "a second install did not bring back a shipped file"
cp "$work/RomTexts.txt" "$dir/RomTexts.txt"

# The installed server, started from elsewhere, finds its files beside itself and answers.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && exec "$dir/V46Server" demo > "$work/server.out" 2>&1) &
server=$!
python3 - "$server" <<'PY' || { cat "$work/server.out"; fail "the installed server gave no answer to a ping"; }
import json, os, socket, sys, time
pid = int(sys.argv[1])
deadline = time.monotonic() + 60
while True:  # until the port accepts, the server ended or the deadline passed
    try:
        s = socket.create_connection(("127.0.0.1", 8081), timeout=1)
        break
    except OSError:
        if time.monotonic() > deadline or not os.path.exists("/proc/%d" % pid):
            sys.exit("no connection")
        time.sleep(0.05)
s.settimeout(30)
request = {"Signature": "ID_PING", "Probe": "installed"}
s.sendall(json.dumps(request, indent=3).encode() + b"\n\xf8\xef")
data = b""
while b"\xf8\xef" not in data:
    chunk = s.recv(4096)
    if not chunk:
        sys.exit("connection closed")
    data += chunk
reply = json.loads(data[:data.index(b"\xf8\xef")])
if reply.get("Signature") != "ID_PING" or reply.get("Probe") != "installed":
    sys.exit("unexpected reply %r" % reply)
PY
[ -d "$dir/Log/Demo" ] || fail "the installed server did not make its Log/Demo beside itself"
kill -TERM "$server"
status=0
wait "$server" || status=$?
server=""
[ "$status" -eq 0 ] || { cat "$work/server.out"; fail "the server ended with $status on SIGTERM"; }

if command -v systemd-analyze > /dev/null; then
  # verify checks the unit's syntax and that the program it starts exists.
  SYSTEMD_LOG_LEVEL=notice systemd-analyze verify "$unit" 2>&1 | tee "$work/verify.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "systemd-analyze verify"
  [ ! -s "$work/verify.log" ] || fail "systemd-analyze verify has remarks on the unit"
else
  echo "systemd-analyze is not installed: the unit was not verified"
fi
echo "installed server answered"

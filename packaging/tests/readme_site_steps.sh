#!/usr/bin/env bash
# The README's steps for a real site, run as root in a scratch prefix: the install, the
# service user and who owns Config/ and Log/ (also after a first start as root), the first
# password from the journal, two controllers (the controller simulator, over UDP and TCP)
# with their configuration read, an operator; a later start as root and its mending; a
# backup; a restore on a fresh install, with tar and with `cp -r`; an upgrade with the
# server running.
# The README's own command lines are run, with /usr/local replaced by the scratch prefix,
# /root by the scratch directory and `cmake --install build` by this build. systemd's part
# is played by stand-ins for systemctl and journalctl: they start the installed server as
# the unit does (user and group v46 with its groups, the unit's umask, its directory).
#   readme_site_steps.sh BUILD_DIR CTLSIM SCENARIO README
# It makes and removes the system user v46: it runs only as root with V46_SITE_STEPS=1, and
# not where a user v46 exists; otherwise it exits 77 (skipped).
set -euo pipefail
build="$(cd "$1" && pwd)" ctlsim="$2" scenario="$3" readme="$4"
here="$(cd "$(dirname "$0")" && pwd)"
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "not root"
[ "${V46_SITE_STEPS:-}" = 1 ] || skip "V46_SITE_STEPS=1 is not set"
! id v46 > /dev/null 2>&1 || skip "a user v46 exists on this machine"

work="$(mktemp -d)"
chmod 0755 "$work"  # the server's user reaches its files below it
# The single-instance lock: a temporary directory that root and v46 share, as /tmp.
mkdir -m 1777 "$work/tmp"
export TMPDIR="$work/tmp"
prefix="$work/usr/local"
dir="$prefix/lib/v46"
server="" sims=()
cleanup() {
  set +e
  if [ -n "$server" ]; then kill "$server" && wait "$server"; fi 2> /dev/null
  for pid in "${sims[@]}"; do kill "$pid" && wait "$pid"; done 2> /dev/null
  if id v46 > /dev/null 2>&1; then userdel v46; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
client() { python3 "$here/siteclient.py" "$@"; }

# The code block of the README that holds `text`, its lines without their indentation.
readme_block() {
  awk -v text="$1" '
    /^    / { block = block substr($0, 5) "\n"; next }
    index(block, text) { found = 1; exit }
    { block = "" }
    END { if (found || index(block, text)) printf "%s", block }' "$readme"
}
# A line of the README as this scratch site needs it, run.
run_line() {
  local line="$1"
  line="${line//\/usr\/local/$prefix}"
  line="${line//\/root\//$work/}"
  line="${line//cmake --install build/cmake --install $build --prefix $prefix}"
  echo "\$ $line"
  eval "$line"
}
# The lines of a block, each run, then `after` (when given) once the line holding its text ran.
run_readme() {  # text of the block [text of a line, command to run after it]
  local line
  while IFS= read -r line; do
    [ -z "$line" ] || run_line "$line"
    if [ -n "${2:-}" ] && [[ "$line" == *"$2"* ]]; then eval "$3"; fi
  done <<< "$(readme_block "$1")"
}
# The first line of the README's code that holds `text`.
readme_line() { grep -m1 -F -- "$1" <(readme_block "$1"); }

# ---- systemd's part: the unit's user, groups, umask and directory; output to the journal
wait_listening() {
  for _ in $(seq 600); do
    [[ "$(ss -Hltnp 'sport = :8081')" == *"pid=$server,"* ]] && return 0
    kill -0 "$server" 2> /dev/null || { cat "$work/journal"; fail "the server ended"; }
    sleep 0.1
  done
  fail "the server does not listen"
}
start_server() {
  (cd "$dir" && umask 0027 && exec setpriv --reuid=v46 --regid=v46 --init-groups "$dir/V46Server") \
    >> "$work/journal" 2>&1 &
  server=$!
  wait_listening
}
stop_server() {
  kill -TERM "$server"
  local status=0
  wait "$server" || status=$?
  server=""
  [ "$status" -eq 0 ] || fail "the server ended with $status on SIGTERM"
}
systemctl() {
  case "$*" in
    daemon-reload) ;;
    "enable --now v46server" | "start v46server") start_server ;;
    "stop v46server") stop_server ;;
    "restart v46server") stop_server; start_server ;;
    *) fail "systemctl $* is not played here" ;;
  esac
}
journalctl() { cat "$work/journal"; }
not_v46s() { find "$dir/Config" "$dir/Log" ! -user v46 -printf '%u %p\n'; }

# ---- the controllers: two simulators, one answering over UDP, one over TCP
start_sim() {  # serial, transport; its port in sim_port
  sed "s/\"serial\": [0-9]*/\"serial\": $1/" "$scenario" > "$work/sim$1.json"
  "$ctlsim" --scenario "$work/sim$1.json" "--$2" 0 > "$work/sim$1.out" 2>&1 &
  sims+=("$!")
  for _ in $(seq 100); do grep -q "^$2 " "$work/sim$1.out" && break; sleep 0.05; done
  sim_port="$(sed -n "s/^$2 127.0.0.1:\([0-9]*\)$/\1/p" "$work/sim$1.out")"
  [ -n "$sim_port" ] || fail "the simulator $1 did not start: $(cat "$work/sim$1.out")"
}
start_sim 101 udp
udp_port="$sim_port"
start_sim 102 tcp
tcp_port="$sim_port"

start_as_root() {
  (cd "$dir" && exec "$dir/V46Server") >> "$work/journal" 2>&1 &
  server=$!
  wait_listening
}

step "1. install; a first start as root to see what it prints; the service set up after it"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
start_as_root
systemctl stop v46server
made_by_root="$(find "$dir/Config" "$dir/Log" -mindepth 1 -user root -newer "$work/install.log" -printf '%P ' 2> /dev/null)"
[ -n "$made_by_root" ] || fail "a first start as root made no file"
echo "a first start as root made: $made_by_root"
run_readme "useradd --system"
[ -z "$(not_v46s)" ] || fail "not the server's user's: $(not_v46s)"
[ "$(grep -c "Administrator password" "$work/journal")" -eq 1 ] ||
  fail "the service did not keep the first start's password: $(cat "$work/journal")"
first_password() { journalctl -u v46server | grep "Administrator password" | sed -n '$s/.*: *\([A-Za-z0-9]*\).*/\1/p'; }
password="$(first_password)"
[ -n "$password" ] || fail "no administrator password in the journal"
[ "$(client mode)" = site ] || fail "the server does not answer as a site's"

step "4.-6. two controllers, their configuration, an operator"
client "$password" add-controller 101 "$udp_port" udp > /dev/null
client "$password" add-controller 102 "$tcp_port" tcp > /dev/null
client "$password" linked 101 102 > /dev/null
client "$password" read 101 > /dev/null
objects="$(client "$password" read 102)"
[ "$objects" -gt 0 ] || fail "no objects after reading the controllers"
client "$password" add-operator ivanov secret1 5 > /dev/null
[ "$(client operator ivanov secret1)" = "$objects" ] || fail "the operator does not see the $objects objects"
echo "controllers 101 (UDP) and 102 (TCP), $objects objects, operator ivanov"

step "a start as root by mistake, and the README's mending"
systemctl stop v46server
start_as_root
systemctl stop v46server
[ -n "$(not_v46s)" ] || fail "a start as root left every file to the server's user"
echo "after a start as root, not the server's user's: $(not_v46s | tr '\n' ' ')"
run_line "$(readme_line "chown -R v46:v46")"
[ -z "$(not_v46s)" ] || fail "still not the server's user's: $(not_v46s)"
systemctl start v46server
client "$password" add-controller 103 "$udp_port" udp > /dev/null  # the server rewrites its files again
[ "$(stat -c %U "$dir/Config/ServerConfig.cfg")" = v46 ] || fail "ServerConfig.cfg changed its owner"

step "backup"
run_readme "-czf"
saved_controllers="$(client "$password" controllers)"

# A fresh machine: no user v46, nothing installed; installed and set up as the README says.
fresh_install() {
  systemctl stop v46server
  userdel v46
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" > "$work/install.log"
  run_readme "useradd --system"
  [ "$(first_password)" != "$password" ] || fail "the fresh install kept the old password"
}
copy_back() {  # the restore's tar line done with `cp -r` as root instead
  mkdir -p "$work/copy"
  tar -C "$work/copy" -xzf "$work/v46-server.tar.gz"
  cp -r "$work/copy/." "$dir/"
  [ -n "$(not_v46s)" ] || fail "cp -r as root left every file to the server's user"
  echo "copied back with cp -r as root, not the server's user's: $(not_v46s | tr '\n' ' ')"
}
for how in tar "cp -r"; do
  step "restore on a fresh install, with $how"
  fresh_install
  if [ "$how" = tar ]; then
    run_readme "-xzf"
  else
    while IFS= read -r line; do
      if [[ "$line" == *"-xzf"* ]]; then copy_back; else run_line "$line"; fi
    done <<< "$(readme_block "-xzf")"
  fi
  [ -z "$(not_v46s)" ] || fail "restored with $how, not the server's user's: $(not_v46s)"
  [ "$(client "$password" controllers)" = "$saved_controllers" ] || fail "restored with $how: other controllers"
  client "$password" linked 101 102 > /dev/null
  [ "$(client operator ivanov secret1)" = "$objects" ] || fail "restored with $how: the operator's objects"
  echo "restored with $how: controllers $saved_controllers, $objects objects, the operator, the old password"
done

step "upgrade, with the server running"
touch "$build/V46Server/V46Server"  # a new build of the program
old="$server"
installed() {
  [[ "$(readlink "/proc/$old/exe")" == *"(deleted)" ]] || fail "the install did not replace the running program"
  [ "$(client mode)" = site ] || fail "the running server stopped at the install"
  echo "installed: the running server keeps its old program"
}
run_readme "systemctl restart v46server" "cmake --install build" installed
[ "$server" != "$old" ] || fail "the server was not restarted"
[ "$(readlink "/proc/$server/exe")" = "$dir/V46Server" ] || fail "the restarted server is not the installed program"
[ "$(client "$password" controllers)" = "$saved_controllers" ] || fail "the upgrade lost controllers"
[ -z "$(not_v46s)" ] || fail "after the upgrade, not the server's user's: $(not_v46s)"
systemctl stop v46server
echo "the README's site steps hold"

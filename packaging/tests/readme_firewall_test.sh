#!/usr/bin/env bash
# The README's nftables rules, loaded as the README says (appended to Debian's own
# /etc/nftables.conf) in network namespaces of their own: the server machine reaches port
# 8081 over loopback, the site's network reaches it, any other network does not.
#   readme_firewall_test.sh README [inner]
# Exits 77 (skipped) without nft or without the right to make network namespaces.
set -euo pipefail
readme="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "${2:-}" != inner ]; then
  command -v nft > /dev/null || { echo "nft is not installed: skipped"; exit 77; }
  if [ "$(id -u)" -eq 0 ]; then namespace=(unshare --net); else namespace=(unshare --net --user --map-root-user); fi
  "${namespace[@]}" true 2> /dev/null || { echo "no network namespace may be made here: skipped"; exit 77; }
  exec "${namespace[@]}" bash "$0" "$readme" inner
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The text the README appends to the file: the lines of its here-document, without the
# indentation of the code block.
sed -n "\|/etc/nftables.conf <<'EOF'|,/^    EOF\$/p" "$readme" | sed '1d;$d;s/^    //' > "$work/v46.nft"
grep -q "table inet v46" "$work/v46.nft" || fail "no nftables rules found in $readme"
printf '#!/usr/sbin/nft -f\n\nflush ruleset\n\ntable inet filter {\n\tchain input {\n\t\ttype filter hook input priority filter;\n\t}\n}\n' \
  > "$work/nftables.conf"
cat "$work/v46.nft" >> "$work/nftables.conf"
nft -c -f "$work/nftables.conf" || fail "nft -c does not take the README's rules"

# This namespace is the server machine; a peer namespace joined by a veth pair holds one
# address of the site's network and one of another network.
ip link set lo up
unshare --net sleep 600 &
peer=$!
pids+=("$peer")
for _ in $(seq 200); do [ "$(readlink "/proc/$peer/ns/net")" != "$(readlink /proc/self/ns/net)" ] && break; sleep 0.05; done
in_peer() { nsenter --net="/proc/$peer/ns/net" "$@"; }
ip link add v46srv type veth peer name v46peer netns "$peer"
ip addr add 192.168.10.1/24 dev v46srv
ip addr add 10.20.30.1/24 dev v46srv
ip link set v46srv up
in_peer ip link set lo up
in_peer ip addr add 192.168.10.2/24 dev v46peer
in_peer ip addr add 10.20.30.2/24 dev v46peer
in_peer ip link set v46peer up
nft -f "$work/nftables.conf"

python3 -c '
import socket, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("0.0.0.0", 8081))
s.listen(16)
while True:
    s.accept()[0].close()' &
pids+=("$!")
answers() {  # address, from the peer or not
  local run=()
  if [ "$2" = peer ]; then run=(nsenter --net="/proc/$peer/ns/net"); fi
  "${run[@]}" python3 -c '
import socket, sys
try:
    socket.create_connection((sys.argv[1], 8081), timeout=3).close()
except OSError:
    sys.exit(1)' "$1"
}
for _ in $(seq 200); do [ -n "$(ss -Hltn 'sport = :8081')" ] && break; sleep 0.05; done
answers 127.0.0.1 here || fail "the server machine gets no answer from 127.0.0.1:8081"
answers 192.168.10.1 here || fail "the server machine gets no answer from its own address"
answers 192.168.10.1 peer || fail "the site's network gets no answer"
# A dropped connection gets no answer at all: the 3 s of the connect are the wait for one.
if answers 10.20.30.1 peer; then fail "another network reaches port 8081"; fi
echo "the README's rules keep port 8081 to the site's network and the machine itself"

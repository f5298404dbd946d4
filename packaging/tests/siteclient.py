#!/usr/bin/env python3
"""What the console and a workstation do with a site's server, from the command line, for
the scripted run of the README's steps (readme_site_steps.sh). Each command logs in, does
its work, prints its result on one line and ends with 0, or names what failed and ends
with 1.

  siteclient.py mode                                 "site", or "demo" for a server in demo mode
  siteclient.py ADMINPW controllers                  the serial numbers held, blank-separated
  siteclient.py ADMINPW add-controller SERIAL PORT udp|tcp
  siteclient.py ADMINPW read SERIAL                  reads the controller's configuration
  siteclient.py ADMINPW linked SERIAL...             waits until every one answers ("Есть")
  siteclient.py ADMINPW add-operator LOGIN PASSWORD NUMBER
  siteclient.py operator LOGIN PASSWORD              logs in as operator: the number of objects
"""
import json
import socket
import sys
import time

END = b"\xf8\xef"


class Connection:
    def __init__(self):
        self.sock = socket.create_connection(("127.0.0.1", 8081), timeout=30)
        self.buf = b""

    def send(self, message):
        self.sock.sendall(json.dumps(message, indent=3, ensure_ascii=False).encode() + b"\n" + END)

    def read(self):
        while END not in self.buf:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise SystemExit("the server closed the connection")
            self.buf += chunk
        frame, _, self.buf = self.buf.partition(END)
        return json.loads(frame)

    def read_until(self, signature, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            message = self.read()
            if message.get("Signature") == signature:
                return message
        raise SystemExit("no %s within %d s" % (signature, seconds))

    def request(self, signature, **keys):
        self.send(dict(Signature=signature, **keys))
        return self.read_until(signature)

    def login(self, login, password, root=False):
        keys = {"Login": login, "Password": password}
        if root:
            keys["RootUser"] = "1"
        if self.request("ID_AUTHORIZATION", **keys).get("result") != "OK":
            raise SystemExit("login %s refused" % login)


def entries(keyed):
    """The entries of a keyed list ("0", "1", ...), in order; null is the empty list."""
    keyed = keyed or {}
    return [keyed[k] for k in sorted(keyed, key=int)]


def controllers(c):
    return [e.get("serial_number") for e in entries(c.request("ID_GET_BCP_LIST").get("Devices_list"))]


def add_controller(c, serial, port, protocol):
    entry = {"command": "add", "serial_number": serial, "ip_address": "127.0.0.1", "port": port,
             "Connection_Type": "LAN", "ComPortName": "Нет", "PortBoudRate": "9600",
             "time_sync": "no", "time_master": "no", "tcp_udp": protocol}
    c.send(dict(Signature="BCP_CONFIG", **entry))
    held = entries(c.read_until("ID_GET_BCP_LIST").get("Devices_list"))
    if serial not in [e.get("serial_number") for e in held]:
        raise SystemExit("controller %s not added" % serial)
    return serial


def read_configuration(c, serial):
    c.send({"Signature": "BCP_CONFIG", "command": "load_configuration", "serial_number": serial})
    end = c.read_until("ID_PORCESS_CONFIG_LOADING_END", 60)
    if end.get("Result") == "Error":
        raise SystemExit("controller %s not read" % serial)
    return len(entries(c.request("ID_GET_ALL_ID_RTO_LIST").get("ID")))


def linked(c, serials):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        status = {e.get("serial_number"): e.get("CONNECT")
                  for e in entries(c.request("ID_CONNECTION_STATUS").get("CONNECTION_STATUS"))}
        if all(status.get(s) == "Есть" for s in serials):
            return " ".join(serials)
        time.sleep(0.5)
    raise SystemExit("not every controller answers: %r" % status)


def add_operator(c, login, password, number):
    users = entries(c.request("ID_GET_USERS_LIST").get("Users_list"))
    users = [u for u in users if u.get("Login") != login]
    users.append({"Login": login, "Password": password, "BcpUserId": number})
    c.send({"Signature": "ID_SAVE_USERS_LIST", "Users_list": {str(i): u for i, u in enumerate(users)}})
    held = entries(c.request("ID_GET_USERS_LIST").get("Users_list"))
    if login not in [u.get("Login") for u in held]:
        raise SystemExit("operator %s not saved" % login)
    return len(held)


def main(args):
    c = Connection()
    if args[0] == "mode":
        return "demo" if c.request("ID_CHECK_DEMO").get("result") == "OK" else "site"
    if args[0] == "operator":
        c.login(args[1], args[2])
        return len(entries(c.request("ID_GET_ALL_ID_RTO_LIST").get("ID")))
    c.login("admin", args[0], root=True)
    command, rest = args[1], args[2:]
    if command == "controllers":
        return " ".join(controllers(c))
    if command == "add-controller":
        return add_controller(c, *rest)
    if command == "read":
        return read_configuration(c, rest[0])
    if command == "linked":
        return linked(c, rest)
    if command == "add-operator":
        return add_operator(c, *rest)
    raise SystemExit("unknown command %s" % command)


if __name__ == "__main__":
    print(main(sys.argv[1:]))

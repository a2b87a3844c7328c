#!/usr/bin/python3
# The hostile side of a11y_attack_e2e.sh: broken session buses, and clients of the game's own
# socket that hold connections, never read, or send messages they never finish. Plain sockets
# and D-Bus's wire format written by hand, so that nothing on this side is polite.
#   a11y_attacker.py bus MODE PATH        a session bus at PATH that, after the client's AUTH line,
#                                         closes after OK (close), never answers (stall), or sends
#                                         OK a byte every 0.9 s (dribble); or one that never accepts,
#                                         its listen queue filled (full); runs until killed
#   a11y_attacker.py idle PATH N          N connections that send nothing; prints "held N"; until killed
#   a11y_attacker.py unread PATH N        authenticates and sends N GetItems calls, never reading;
#                                         prints how many bytes it could write before the game closed it
#   a11y_attacker.py partial PATH N SIZE  N clients, each sending the start of a message that says it
#                                         is SIZE bytes long; prints "closed K of N" once the game
#                                         closed K of them (within 5 s)
#   a11y_attacker.py connect PATH         exits 0 when a connection to PATH is made, 1 when refused
import os
import resource
import socket
import struct
import sys
import time


def method_call(serial, path, interface, member, destination=None):
    header = bytearray(b"l" + bytes([1, 0, 1]) + struct.pack("<III", 0, serial, 0))
    fields = bytearray()

    def add(code, sig, text):
        while len(fields) % 8:
            fields.append(0)
        fields.extend(bytes([code, 1]) + sig.encode() + b"\0")
        while (16 + len(fields)) % 4:
            fields.append(0)
        fields.extend(struct.pack("<I", len(text)) + text.encode() + b"\0")
    add(1, "o", path)
    add(2, "s", interface)
    add(3, "s", member)
    if destination:
        add(6, "s", destination)
    struct.pack_into("<I", header, 12, len(fields))
    message = header + fields
    while len(message) % 8:
        message.append(0)
    return bytes(message)


def authenticated(path):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    uid = str(os.getuid()).encode().hex()
    s.sendall(b"\0AUTH EXTERNAL " + uid.encode() + b"\r\n")
    line = b""
    while b"\r\n" not in line:
        chunk = s.recv(256)
        if not chunk:
            sys.exit("the game closed the connection during authentication")
        line += chunk
    if not line.startswith(b"OK "):
        sys.exit("authentication refused: %r" % line)
    s.sendall(b"BEGIN\r\n")
    return s


# Whether the game closed the connection within 5 s: the end of what it sent, or a reset (it
# closed with our bytes unread).
def closed_by_peer(s):
    s.settimeout(5)
    try:
        while s.recv(1 << 20):
            pass
        return True
    except socket.timeout:
        return False
    except OSError:
        return True


def more_descriptors():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 8192), hard))


def fake_bus(mode, path):
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    held = []
    if mode == "full":
        server.listen(1)
        while True:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.setblocking(False)
            try:
                s.connect(path)
            except BlockingIOError:
                break
            held.append(s)
        while True:
            time.sleep(60)
    server.listen(16)
    while True:
        client, _ = server.accept()
        held.append(client)
        client.settimeout(5)
        try:
            client.recv(256)
        except OSError:
            pass
        if mode == "close":
            client.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
            client.close()
        elif mode == "dribble":
            for byte in b"OK 0123456789abcdef0123456789abcdef\r\n":
                try:
                    client.sendall(bytes([byte]))
                except OSError:
                    break
                time.sleep(0.9)
        # stall: held open, never answered


def idle(path, count):
    more_descriptors()
    held = []
    for _ in range(count):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.connect(path)
        held.append(s)
    print("held", len(held), flush=True)
    while True:
        time.sleep(60)


def unread(path, count):
    s = authenticated(path)
    call = method_call(1, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems")
    s.setblocking(True)
    s.settimeout(5)
    written = 0
    try:
        for serial in range(1, count + 1):
            message = bytearray(call)
            struct.pack_into("<I", message, 8, serial)
            s.sendall(message)
            written += len(message)
    except OSError:
        pass
    print("wrote", written, "closed" if closed_by_peer(s) else "open", flush=True)


def partial(path, count, size):
    clients = []
    for _ in range(count):
        s = authenticated(path)
        header = bytearray(method_call(1, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetRole"))
        struct.pack_into("<I", header, 4, size - len(header))  # the body's length
        try:
            s.sendall(bytes(header) + b"\0" * (1 << 20))
        except OSError:
            pass
        clients.append(s)
    closed = sum(1 for s in clients if closed_by_peer(s))
    print("closed", closed, "of", count, flush=True)


def main():
    command = sys.argv[1]
    if command == "bus":
        fake_bus(sys.argv[2], sys.argv[3])
    elif command == "idle":
        idle(sys.argv[2], int(sys.argv[3]))
    elif command == "unread":
        unread(sys.argv[2], int(sys.argv[3]))
    elif command == "partial":
        partial(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif command == "connect":
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.connect(sys.argv[2])
        except OSError as error:
            print(error, file=sys.stderr)
            sys.exit(1)
    else:
        sys.exit("unknown command " + command)


main()

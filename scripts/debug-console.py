#!/usr/bin/env python3
"""The host end of the firmware's debug console: waits on TCP port PORT
for the firmware (started with --debug-host and this port as the first of
--debug-ports), prints what the console writes, and types every line read
from standard input, a character at a time as the console takes them. The
end of the input (Ctrl-D) ends the console.

    scripts/debug-console.py [--bind ADDRESS] [--firmware ADDRESS] PORT

Only a connection from the firmware's address (--firmware, by default the
--bind address, 127.0.0.1: a firmware on this host) is taken, and the
console says whom it took; one from any other address is closed, said so,
and the console waits on: whoever else reaches the port would otherwise
read the firmware's lines and could type to it.

The console's packets are {kind, 0, 0xFF, length low, length high, text};
the host types a character as {8, 0, 0, character}, ends a line with a
carriage return and ends the console with {1, 0, 0, 0}.
"""

import argparse
import socket
import sys
import threading

HELLO, GOODBYE, TEXT, AUX_TEXT, CHARACTER = 0, 1, 2, 3, 8
HEADER_BYTES = 5


def read_exactly(connection, count):
    data = b""
    while len(data) < count:
        piece = connection.recv(count - len(data))
        if not piece:
            return None
        data += piece
    return data


def print_packets(connection):
    """Prints the console's text until the firmware ends the connection."""
    while True:
        header = read_exactly(connection, HEADER_BYTES)
        if header is None:
            break
        text = read_exactly(connection, header[3] | header[4] << 8)
        if text is None:
            break
        text = text.decode("latin-1")
        if header[0] == HELLO:
            print("[console %s connected]" % text, flush=True)
        elif header[0] == GOODBYE:
            break
        elif header[0] in (TEXT, AUX_TEXT):
            sys.stdout.write(text.replace("\r\n", "\n"))
            sys.stdout.flush()
    print("[console closed]", flush=True)


def type_lines(connection):
    """Types each input line; ends the console at the end of the input."""
    for line in sys.stdin:
        for character in line.rstrip("\n").encode("latin-1") + b"\r":
            connection.sendall(bytes([CHARACTER, 0, 0, character]))
    connection.sendall(bytes([GOODBYE, 0, 0, 0]))
    # The console takes the goodbye once the host has nothing more to say.
    connection.shutdown(socket.SHUT_WR)


def accept_from(listener, firmware):
    """The first connection from the firmware's address; others are closed."""
    while True:
        connection, (address, port) = listener.accept()
        if address == firmware:
            print("[connection from %s port %d taken]" % (address, port), flush=True)
            return connection
        print("[connection from %s port %d closed: the firmware is at %s]" % (address, port, firmware), flush=True)
        connection.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--firmware", help="the address the firmware connects from (default: the --bind address)")
    parser.add_argument("port", type=int)
    options = parser.parse_args()
    firmware = options.firmware or options.bind
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((options.bind, options.port))
    listener.listen(1)
    print("waiting for the firmware's console on %s port %d" % (options.bind, options.port), flush=True)
    connection = accept_from(listener, firmware)
    listener.close()
    threading.Thread(target=type_lines, args=(connection,), daemon=True).start()
    print_packets(connection)
    return 0


if __name__ == "__main__":
    sys.exit(main())

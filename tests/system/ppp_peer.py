#!/usr/bin/env python3
"""A PPP peer on a terminal, written from RFC 1661, 1662 and 1332 alone.

Usage: ppp_peer.py TERMINAL OUR_ADDRESS THEIR_ADDRESS

Brings LCP and IPCP up with the receiver on the other end (acking what it
asks when its address is THEIR_ADDRESS, retransmitting every second until
answered), then checks an LCP echo and prints what it saw, one line each:
"lcp opened", "ipcp opened <our> <their>", "echo ok". It then waits for a
line "terminate" on standard input, sends a Terminate-Request and prints
"terminated" once it is acknowledged.
"""
import os
import select
import socket
import struct
import sys
import termios
import time
import tty

LCP, IPCP = 0xC021, 0x8021


def fcs16(data):
    fcs = 0xFFFF
    for byte in data:
        fcs ^= byte
        for _ in range(8):
            fcs = (fcs >> 1) ^ 0x8408 if fcs & 1 else fcs >> 1
    return fcs


def frame(protocol, code, ident, data=b""):
    body = b"\xff\x03" + struct.pack(">HBBH", protocol, code, ident, len(data) + 4) + data
    fcs = fcs16(body) ^ 0xFFFF
    body += struct.pack("<H", fcs)
    out = bytearray(b"\x7e")
    for byte in body:
        if byte in (0x7E, 0x7D) or byte < 0x20:
            out += bytes((0x7D, byte ^ 0x20))
        else:
            out.append(byte)
    out.append(0x7E)
    return bytes(out)


class Peer:
    def __init__(self, terminal, ours, theirs):
        self.fd = os.open(terminal, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        attributes = termios.tcgetattr(self.fd)
        attributes[3] &= ~termios.ECHO
        termios.tcsetattr(self.fd, termios.TCSANOW, attributes)
        self.ours = socket.inet_aton(ours)
        self.theirs = socket.inet_aton(theirs)
        self.pending = b""
        self.state = {LCP: [False, False], IPCP: [False, False]}  # [we acked theirs, they acked ours]
        self.requests = {LCP: (1, b""), IPCP: (1, b"\x03\x06" + self.ours)}
        self.echo_ok = False
        self.terminated = False

    def send(self, protocol, code, ident, data=b""):
        os.write(self.fd, frame(protocol, code, ident, data))

    def frames(self, wait):
        readable, _, _ = select.select([self.fd], [], [], wait)
        if not readable:
            return []
        self.pending += os.read(self.fd, 4096)
        pieces = self.pending.split(b"\x7e")
        self.pending = pieces.pop()
        found = []
        for piece in pieces:
            data, escaped = bytearray(), False
            for byte in piece:
                if escaped:
                    data.append(byte ^ 0x20)
                    escaped = False
                elif byte == 0x7D:
                    escaped = True
                else:
                    data.append(byte)
            if len(data) < 8 or fcs16(data) != 0xF0B8 or data[:2] != b"\xff\x03":
                continue
            protocol, code, ident, length = struct.unpack(">HBBH", bytes(data[2:8]))
            found.append((protocol, code, ident, bytes(data[8:4 + length])))
        return found

    def handle(self, protocol, code, ident, data):
        if protocol not in (LCP, IPCP):
            return
        if code == 1:  # Configure-Request
            wanted = b"\x03\x06" + self.theirs
            if protocol == IPCP and data != wanted:
                self.send(protocol, 3, ident, wanted)
                return
            self.send(protocol, 2, ident, data)
            self.state[protocol][0] = True
        elif code == 2 and ident == self.requests[protocol][0]:
            self.state[protocol][1] = True
        elif code in (3, 4) and ident == self.requests[protocol][0]:
            self.requests[protocol] = (ident + 1, self.requests[protocol][1])
        elif code == 6 and protocol == LCP:
            self.terminated = True
        elif code == 10 and protocol == LCP and ident == 0x55:
            self.echo_ok = True

    def opened(self, protocol):
        return all(self.state[protocol])

    def run_until(self, done, seconds):
        deadline = time.time() + seconds
        last = 0.0
        while not done() and time.time() < deadline:
            if time.time() - last >= 1.0:
                last = time.time()
                self.retransmit()
            for packet in self.frames(0.1):
                self.handle(*packet)
        return done()

    def retransmit(self):
        for protocol in (LCP, IPCP):
            if protocol == IPCP and not self.opened(LCP):
                continue
            if not self.state[protocol][1]:
                ident, data = self.requests[protocol]
                self.send(protocol, 1, ident, data)


def main():
    terminal, ours, theirs = sys.argv[1:4]
    peer = Peer(terminal, ours, theirs)
    if not peer.run_until(lambda: peer.opened(LCP), 30):
        print("lcp failed", flush=True)
        return 1
    print("lcp opened", flush=True)
    if not peer.run_until(lambda: peer.opened(IPCP), 30):
        print("ipcp failed", flush=True)
        return 1
    print("ipcp opened %s %s" % (ours, theirs), flush=True)
    for _ in range(10):  # what comes as a layer opens may be dropped: ask again
        peer.send(LCP, 9, 0x55, b"\x00\x00\x00\x00echo")
        if peer.run_until(lambda: peer.echo_ok, 1):
            break
    print("echo ok" if peer.echo_ok else "echo failed", flush=True)
    while sys.stdin.readline().strip() != "terminate":
        pass
    for _ in range(10):
        peer.send(LCP, 5, 0x66)
        if peer.run_until(lambda: peer.terminated, 1):
            break
    print("terminated" if peer.terminated else "terminate failed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A PPP peer on a terminal, written from RFC 1661, 1662 and 1332 alone.

Usage: ppp_peer.py TERMINAL OUR_ADDRESS THEIR_ADDRESS [--tun NAME] [--mru N]

Brings LCP and IPCP up with the receiver on the other end (acking what it
asks when its address is THEIR_ADDRESS, retransmitting every second until
answered), then checks an LCP echo and prints what it saw, one line each:
"lcp opened", "ipcp opened <our> <their>", "echo ok". With --tun it then
makes the TUN interface NAME in its own network namespace, up from
OUR_ADDRESS to THEIR_ADDRESS, prints "relaying NAME" and carries datagrams
between it and the link. With --mru its LCP request asks for an MRU of N.

It then takes commands, one a line, on standard input, and ends when that
ends:
  terminate        send a Terminate-Request; "terminated" once acknowledged
  up               bring LCP and IPCP up again, printing as at the start
  inject SRC DST   send a UDP datagram from SRC to DST over the link;
                   "injected"
  flood SECONDS    send 1500-byte datagrams to THEIR_ADDRESS as fast as the
                   terminal takes them; "flooded BYTES"
  longest          "longest BYTES": the longest datagram received so far
  echo COUNT BYTES PIECES PAUSE DATA [WAIT]
                   send COUNT LCP Echo-Requests, each BYTES bytes on the
                   line (flags included; fewer where the check sequence
                   needs no escape) and written in PIECES pieces with PAUSE
                   milliseconds between them; DATA is "text" or "control"
                   (control characters, every one escaped). Each is waited
                   for up to WAIT seconds (5 unless given) before the next
                   goes; "echoed N of COUNT" counts the answers
  damaged          send an Echo-Request with one byte changed on the line
                   after its check sequence was made; "damaged"
"""
import fcntl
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


def stuff(body):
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


def frame(protocol, code, ident, data=b""):
    return stuff(b"\xff\x03" + struct.pack(">HBBH", protocol, code, ident, len(data) + 4) + data)


def ip_frame(datagram):
    return stuff(b"\xff\x03\x00\x21" + datagram)


def udp_datagram(source, destination, payload):
    """An IPv4 datagram holding a UDP datagram from port 9 to port 9."""
    udp = struct.pack(">HHHH", 9, 9, 8 + len(payload), 0) + payload
    header = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 1, 0, 64, 17, 0,
                         socket.inet_aton(source), socket.inet_aton(destination))
    total = sum(struct.unpack(">10H", header))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return header[:10] + struct.pack(">H", total ^ 0xFFFF) + header[12:] + udp


def open_tun(name, ours, theirs):
    """The TUN interface NAME, up from OURS to THEIRS (Linux's ioctls)."""
    tun = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
    fcntl.ioctl(tun, 0x400454CA, struct.pack("16sH", name.encode(), 0x0001 | 0x1000))  # TUNSETIFF: TUN, no header
    try:  # the link carries IPv4 alone: no IPv6 chatter once it is up
        with open("/proc/sys/net/ipv6/conf/%s/disable_ipv6" % name, "w") as setting:
            setting.write("1\n")
    except OSError:
        pass
    control = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)

    def address(request, dotted):
        fcntl.ioctl(control, request, struct.pack("16sH2s4s8s", name.encode(), socket.AF_INET, b"",
                                                  socket.inet_aton(dotted), b""))

    address(0x8916, ours)              # SIOCSIFADDR
    address(0x8918, theirs)            # SIOCSIFDSTADDR
    address(0x891C, "255.255.255.255")  # SIOCSIFNETMASK
    flags = struct.unpack("16sH", fcntl.ioctl(control, 0x8913, struct.pack("16sH", name.encode(), 0)))[1]
    fcntl.ioctl(control, 0x8914, struct.pack("16sH", name.encode(), flags | 0x1 | 0x40))  # up, running
    control.close()
    return tun


class Peer:
    def __init__(self, terminal, ours, theirs, mru=None):
        self.fd = os.open(terminal, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        attributes = termios.tcgetattr(self.fd)
        attributes[3] &= ~termios.ECHO
        termios.tcsetattr(self.fd, termios.TCSANOW, attributes)
        self.ours = socket.inet_aton(ours)
        self.theirs = socket.inet_aton(theirs)
        self.pending = b""
        self.state = {LCP: [False, False], IPCP: [False, False]}  # [we acked theirs, they acked ours]
        lcp_options = b"" if mru is None else b"\x01\x04" + struct.pack(">H", mru)
        self.requests = {LCP: (1, lcp_options), IPCP: (1, b"\x03\x06" + self.ours)}
        self.longest = 0
        self.echo_ok = False
        self.terminated = False
        self.tun = None
        self.echoes = set()  # the identifiers of the Echo-Replies

    def reset(self):
        self.state = {LCP: [False, False], IPCP: [False, False]}
        self.requests = {protocol: (ident + 1, data) for protocol, (ident, data) in self.requests.items()}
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
            protocol = struct.unpack(">H", bytes(data[2:4]))[0]
            if protocol == 0x0021:
                found.append((protocol, 0, 0, bytes(data[4:-2])))
                continue
            _, code, ident, length = struct.unpack(">HBBH", bytes(data[2:8]))
            found.append((protocol, code, ident, bytes(data[8:4 + length])))
        return found

    def handle(self, protocol, code, ident, data):
        if protocol == 0x0021:
            self.longest = max(self.longest, len(data))
            if self.tun is not None:
                os.write(self.tun, data)
            return
        if protocol not in (LCP, IPCP):
            return
        if protocol == LCP and code == 9:  # Echo-Request
            self.send(LCP, 10, ident, b"\x00\x00\x00\x00")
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
        elif code == 10 and protocol == LCP:
            self.echo_ok = self.echo_ok or ident == 0x55
            self.echoes.add(ident)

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


def bring_up(peer, ours, theirs):
    if not peer.run_until(lambda: peer.opened(LCP), 30):
        print("lcp failed", flush=True)
        return False
    print("lcp opened", flush=True)
    if not peer.run_until(lambda: peer.opened(IPCP), 30):
        print("ipcp failed", flush=True)
        return False
    print("ipcp opened %s %s" % (ours, theirs), flush=True)
    for _ in range(10):  # what comes as a layer opens may be dropped: ask again
        peer.send(LCP, 9, 0x55, b"\x00\x00\x00\x00echo")
        if peer.run_until(lambda: peer.echo_ok, 1):
            break
    print("echo ok" if peer.echo_ok else "echo failed", flush=True)
    return True


def terminate(peer):
    for _ in range(10):
        peer.send(LCP, 5, 0x66)
        if peer.run_until(lambda: peer.terminated, 1):
            break
    print("terminated" if peer.terminated else "terminate failed", flush=True)


def flood(peer, theirs, ours, seconds):
    datagram = ip_frame(udp_datagram(ours, theirs, bytes(1472)))
    sent, deadline = 0, time.time() + seconds
    while time.time() < deadline:
        _, writable, _ = select.select([], [peer.fd], [], 0.1)
        if writable:
            sent += os.write(peer.fd, datagram)
    print("flooded %d" % sent, flush=True)


def echo_frame(ident, line_bytes, data_byte):
    """An Echo-Request as long on the line as line_bytes allows (and the
    MRU of 1,500 information bytes), with its data of data_byte."""
    count = max(0, min(1492, (line_bytes - 16) // (2 if data_byte < 0x20 else 1)))
    while True:
        data = b"\x00\x00\x00\x00" + bytes([data_byte]) * count
        line = frame(LCP, 9, ident, data)
        if len(line) <= line_bytes or count == 0:
            return line
        count -= 1


def write_all(fd, data):
    while data:
        select.select([], [fd], [])
        data = data[os.write(fd, data):]


def write_in_pieces(fd, line, pieces, pause):
    """line written in `pieces` parts of about the same length, `pause`
    seconds apart."""
    cuts = [len(line) * i // pieces for i in range(pieces + 1)]
    for i in range(pieces):
        if i > 0:
            time.sleep(pause)
        write_all(fd, line[cuts[i]:cuts[i + 1]])


def echo(peer, count, line_bytes, pieces, pause_ms, kind, wait):
    answered = 0
    for i in range(count):
        ident = 0x80 + i % 0x70
        line = echo_frame(ident, line_bytes, 0x01 if kind == "control" else ord("e"))
        peer.echoes.discard(ident)
        write_in_pieces(peer.fd, line, pieces, pause_ms / 1000.0)
        if peer.run_until(lambda: ident in peer.echoes, wait):
            answered += 1
    print("echoed %d of %d" % (answered, count), flush=True)


def damaged(peer):
    line = echo_frame(0x56, 230, ord("d"))
    write_all(peer.fd, line[:100] + bytes([line[100] ^ 0x01]) + line[101:])
    print("damaged", flush=True)


def command(peer, line, ours, theirs):
    words = line.split()
    if words == ["terminate"]:
        terminate(peer)
    elif words == ["up"]:
        peer.reset()
        bring_up(peer, ours, theirs)
    elif len(words) == 3 and words[0] == "inject":
        os.write(peer.fd, ip_frame(udp_datagram(words[1], words[2], b"injected")))
        print("injected", flush=True)
    elif len(words) == 2 and words[0] == "flood":
        flood(peer, theirs, ours, float(words[1]))
    elif words == ["longest"]:
        print("longest %d" % peer.longest, flush=True)
    elif len(words) in (6, 7) and words[0] == "echo":
        wait = float(words[6]) if len(words) == 7 else 5.0
        echo(peer, int(words[1]), int(words[2]), int(words[3]), float(words[4]), words[5], wait)
    elif words == ["damaged"]:
        damaged(peer)


def serve(peer, ours, theirs):
    """Commands, the link's frames and the TUN interface's datagrams."""
    stdin = sys.stdin.fileno()
    sources = [stdin, peer.fd] + ([peer.tun] if peer.tun is not None else [])
    typed = b""
    while True:
        readable, _, _ = select.select(sources, [], [])
        if stdin in readable:
            more = os.read(stdin, 4096)
            if not more:
                return
            typed += more
            while b"\n" in typed:
                line, typed = typed.split(b"\n", 1)
                command(peer, line.decode(), ours, theirs)
        if peer.fd in readable:
            for packet in peer.frames(0):
                peer.handle(*packet)
        if peer.tun is not None and peer.tun in readable:
            try:
                os.write(peer.fd, ip_frame(os.read(peer.tun, 2048)))
            except BlockingIOError:
                pass


def main():
    arguments = sys.argv[1:]
    options = {}
    for name in ("--tun", "--mru"):
        if name in arguments:
            at = arguments.index(name)
            options[name] = arguments[at + 1]
            del arguments[at:at + 2]
    tun_name = options.get("--tun")
    terminal, ours, theirs = arguments[:3]
    peer = Peer(terminal, ours, theirs, int(options["--mru"]) if "--mru" in options else None)
    if not bring_up(peer, ours, theirs):
        return 1
    if tun_name is not None:
        peer.tun = open_tun(tun_name, ours, theirs)
        print("relaying %s" % tun_name, flush=True)
    serve(peer, ours, theirs)
    return 0


if __name__ == "__main__":
    sys.exit(main())

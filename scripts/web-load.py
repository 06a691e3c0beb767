#!/usr/bin/env python3
"""Many well-behaved clients against the firmware's two web servers, and
against nginx (one worker) serving the same answers, run after run.

Each run starts a firmware of its own on free loopback ports and, for
DURATION seconds per server, lets CLIENTS client processes each connect,
send its whole request head in one write and read the answer to the
server's close, again and again (the file server: a built-in page and a
missing name, answered 404; the picture server: the picture and its
page). With --drippers N, N more connections beside them send the start
of a head and then a byte at a time, never a whole head, and connect
again when the server closes them. nginx, started by this script on
127.0.0.1 with one worker, serves the same bytes under the same load.

Every answer is checked: "empty" is a connection closed without a byte,
"wrong" one cut short or not the answer asked for, "failed" one refused,
reset or not answered within 30 s. For each empty answer the time from
the start of the client's connect to the close is listed.

usage: scripts/web-load.py [--runs N] [--duration S] [--clients N]
                           [--drippers N] [--servers file,picture,nginx-file,nginx-picture]
                           [--nginx-backlog N] [--firmware PATH] [--capture FOLDER] [--keep]
"""

import argparse
import multiprocessing
import os
import re
import selectors
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WAIT_SECONDS = 30.0
first_wrong = None  # the start of a client's first wrong answer, to show
NGINX = "/usr/sbin/nginx"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def await_port(port, seconds=60.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return True
        except OSError:
            time.sleep(0.1)
    return False


def fetch(port, path):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(f"GET {path} HTTP/1.0\r\n\r\n".encode())
        answer = b""
        while True:
            piece = s.recv(65536)
            if not piece:
                return answer
            answer += piece


def body_of(answer):
    end = answer.find(b"\r\n\r\n")
    if end >= 0:
        return answer[end + 4:]
    end = answer.find(b"\n\n")
    return answer[end + 2:] if end >= 0 else b""


# ---------------------------------------------------------------------------
# The clients.


def one_request(port, head, expected):
    """(outcome, seconds from the start of the connect to the end, the
    client's own port)."""
    started = time.monotonic()
    s = socket.socket()
    s.settimeout(WAIT_SECONDS)
    own_port = 0
    try:
        s.connect(("127.0.0.1", port))
        own_port = s.getsockname()[1]
        s.sendall(head)
        answer = bytearray()
        while True:
            piece = s.recv(65536)
            if not piece:
                break
            answer += piece
    except OSError:
        return "failed", time.monotonic() - started, own_port
    finally:
        s.close()
    took = time.monotonic() - started
    if not answer:
        return "empty", took, own_port
    if expected(bytes(answer)):
        return "whole", took, own_port
    global first_wrong
    if first_wrong is None:
        first_wrong = bytes(answer)
    return "wrong", took, own_port


def client(port, requests, end, results):
    counts = {"whole": 0, "empty": 0, "wrong": 0, "failed": 0}
    empties = []
    turn = os.getpid()
    while time.monotonic() < end:
        head, expected = requests[turn % len(requests)]
        turn += 1
        outcome, took, own_port = one_request(port, head, expected)
        counts[outcome] += 1
        if outcome != "whole":
            empties.append((outcome, round(took, 3), head.split(b" ")[1].decode(), own_port))
    results.put((counts, empties, first_wrong))


def dripper(port, count, end):
    """count connections that never finish their head."""
    selector = selectors.DefaultSelector()

    def open_one():
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        selector.register(s, selectors.EVENT_WRITE, "connecting")

    for _ in range(count):
        open_one()
    next_drip = time.monotonic()
    while time.monotonic() < end:
        for key, _ in selector.select(timeout=0.05):
            s = key.fileobj
            if key.data == "connecting":
                if s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0:
                    s.send(b"GET / HTTP/1.0\r\nUser-Agent: drip\r\nX-Drip: ")
                    selector.modify(s, selectors.EVENT_READ, "dripping")
                    continue
            else:
                try:
                    if s.recv(4096):
                        continue
                except OSError:
                    pass
            selector.unregister(s)
            s.close()
            open_one()
        if time.monotonic() >= next_drip:
            next_drip += 0.1
            for key in list(selector.get_map().values()):
                if key.data == "dripping":
                    try:
                        key.fileobj.send(b"x")
                    except OSError:
                        pass
    for key in list(selector.get_map().values()):
        key.fileobj.close()


def load(port, requests, clients, drippers, duration):
    results = multiprocessing.Queue()
    processes = []
    if drippers:
        per = 50
        for first in range(0, drippers, per):
            processes.append(multiprocessing.Process(
                target=dripper, args=(port, min(per, drippers - first), time.monotonic() + duration + 2)))
            processes[-1].start()
        time.sleep(1.0)  # the dripping connections stand before the clients come
    end = time.monotonic() + duration
    workers = [multiprocessing.Process(target=client, args=(port, requests, end, results)) for _ in range(clients)]
    for w in workers:
        w.start()
    total = {"whole": 0, "empty": 0, "wrong": 0, "failed": 0}
    empties = []
    wrong = None
    for _ in workers:
        counts, own, sample = results.get()
        wrong = wrong or sample
        for k, v in counts.items():
            total[k] += v
        empties += own
    for p in workers + processes:
        p.join()
    return total, empties, wrong


# ---------------------------------------------------------------------------
# The servers.


def content_length_matches(status):
    def check(answer):
        if not answer.startswith(status):
            return False
        found = re.search(rb"Content-length: (\d+)\r\n", answer, re.IGNORECASE)
        return found is not None and int(found.group(1)) == len(body_of(answer))
    return check


def exactly(expected):
    return lambda answer: answer == expected


def nginx_serving(expected_body, status=b"HTTP/1.1 200 OK"):
    return lambda answer: answer.startswith(status) and body_of(answer) == expected_body


def start_firmware(args, folder):
    ports = {"web": free_port(), "picture": free_port(), "scpi": free_port()}
    process = subprocess.Popen(
        [args.firmware, "--web-port", str(ports["web"]), "--picture-port", str(ports["picture"]),
         "--scpi-port", str(ports["scpi"]), "--nvram", os.path.join(folder, "firmware.nvram"),
         "--files", os.path.join(folder, "firmware.files")],
        cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(folder, "firmware.err"), "w"))
    # The file store opens a moment after the servers listen.
    end = time.monotonic() + 60
    while not (await_port(ports["web"]) and await_port(ports["picture"]) and
               fetch(ports["web"], "/index.html").startswith(b"HTTP/1.0 200")):
        if time.monotonic() > end:
            process.kill()
            sys.exit("web-load: the firmware's web servers never answered")
        time.sleep(0.2)
    return process, ports


def start_nginx(folder, backlog):
    port = free_port()
    conf = os.path.join(folder, "nginx.conf")
    listen = f"127.0.0.1:{port}" + (f" backlog={backlog}" if backlog else "")
    temp = "".join(f" {k}_temp_path {folder};" for k in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    with open(conf, "w") as f:
        f.write(f"worker_processes 1;\ndaemon off;\npid {folder}/nginx.pid;\nerror_log {folder}/error.log;\n"
                f"events {{ worker_connections 1024; }}\nhttp {{ access_log off;{temp}\n"
                f" server {{ listen {listen}; root {folder}/www; }} }}\n")
    process = subprocess.Popen([NGINX, "-p", folder, "-e", f"{folder}/error.log", "-c", conf],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if not await_port(port):
        process.kill()
        sys.exit("web-load: nginx never answered")
    return process, port


def stop(process):
    process.send_signal(signal.SIGINT if process.args[0] != NGINX else signal.SIGTERM)
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def start_capture(args, run, ports):
    """dumpcap on the loopback interface, the firmware's two ports only."""
    if not args.capture:
        return None
    os.makedirs(args.capture, exist_ok=True)
    path = os.path.join(args.capture, f"run{run}.pcapng")
    process = subprocess.Popen(["dumpcap", "-q", "-i", "lo", "-s", "96", "-B", "64", "-w", path, "-f",
                                f"tcp port {ports['web']} or tcp port {ports['picture']}"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2)
    return process, path


def run_once(args, run):
    folder = tempfile.mkdtemp(prefix="web-load-")
    rows = []
    try:
        firmware, ports = start_firmware(args, folder)
        capture = start_capture(args, run, ports)
        index = fetch(ports["web"], "/index.html")
        page = fetch(ports["picture"], "/")
        requests = {
            "file": (ports["web"], [
                (b"GET /index.html HTTP/1.0\r\n\r\n", exactly(index)),
                (b"GET /nothere.txt HTTP/1.0\r\n\r\n",
                 exactly(b"HTTP/1.0 404 Not Found\r\n\r\nFile 'nothere.txt' not found on this server, sorry!\r\n")),
            ]),
            "picture": (ports["picture"], [
                (b"GET /Test.bmp HTTP/1.0\r\n\r\n", lambda a: len(a) == 137 + 2110 and a.startswith(b"HTTP/1.0 200 OK\n")),
                (b"GET / HTTP/1.0\r\n\r\n", exactly(page)),
            ]),
        }
        picture = body_of(fetch(ports["picture"], "/Test.bmp"))
        nginx = None
        if any(s.startswith("nginx") for s in args.servers):
            os.makedirs(os.path.join(folder, "www"))
            for name, data in (("index.html", body_of(index)), ("Test.bmp", picture), ("page.html", body_of(page))):
                with open(os.path.join(folder, "www", name), "wb") as f:
                    f.write(data)
            nginx, nginx_port = start_nginx(folder, args.nginx_backlog)
            requests["nginx-file"] = (nginx_port, [
                (b"GET /index.html HTTP/1.0\r\n\r\n", nginx_serving(body_of(index))),
                (b"GET /nothere.txt HTTP/1.0\r\n\r\n", lambda a: a.startswith(b"HTTP/1.1 404 Not Found")),
            ])
            requests["nginx-picture"] = (nginx_port, [
                (b"GET /Test.bmp HTTP/1.0\r\n\r\n", nginx_serving(picture)),
                (b"GET /page.html HTTP/1.0\r\n\r\n", nginx_serving(body_of(page))),
            ])
        for server in args.servers:
            port, asked = requests[server]
            total, empties, wrong = load(port, asked, args.clients, args.drippers, args.duration)
            rows.append((server, total, empties))
            line = (f"run {run} {server:14} drippers {args.drippers:3}: {total['whole']:7} whole, "
                    f"{total['empty']} empty, {total['wrong']} wrong, {total['failed']} failed")
            if empties:
                line += "  [" + " ".join(f"{o}:{path}@{t}s(port {p})" for o, t, path, p in empties[:12]) + "]"
            print(line, flush=True)
            if wrong:
                print(f"  a wrong answer ({len(wrong)} bytes) began: {wrong[:300]!r}, ended: {wrong[-100:]!r}", flush=True)
        if nginx:
            stop(nginx)
        if capture:
            capture[0].terminate()
            capture[0].wait()
            if not any(total["empty"] + total["wrong"] + total["failed"] for _, total, _ in rows):
                os.remove(capture[1])
        alive = firmware.poll() is None
        stop(firmware)
        if not alive:
            print(f"run {run}: the firmware had stopped", flush=True)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
        else:
            print(f"run {run}: kept {folder}")
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--duration", type=float, default=15.0)
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--drippers", type=int, default=0)
    parser.add_argument("--servers", default="file,picture,nginx-file,nginx-picture")
    parser.add_argument("--nginx-backlog", type=int, default=0,
                        help="nginx's listen backlog (default: its own, 511)")
    parser.add_argument("--firmware", default=os.path.join(ROOT, "build/release/programs/firmware"))
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--capture", metavar="FOLDER",
                        help="capture the firmware's packets of each run there (dumpcap), kept for runs that failed")
    args = parser.parse_args()
    args.servers = args.servers.split(",")
    if any(s.startswith("nginx") for s in args.servers) and not os.access(NGINX, os.X_OK):
        sys.exit("web-load: nginx is not installed (scripts/install-packages.sh installs nginx-light)")
    multiprocessing.set_start_method("fork")
    sums = {}
    for run in range(1, args.runs + 1):
        for server, total, _ in run_once(args, run):
            s = sums.setdefault(server, {"runs": 0, "runs with empty": 0, "whole": 0, "empty": 0, "wrong": 0,
                                         "failed": 0})
            s["runs"] += 1
            s["runs with empty"] += total["empty"] > 0
            for k in ("whole", "empty", "wrong", "failed"):
                s[k] += total[k]
    print("\ntotals:")
    for server, s in sums.items():
        print(f"  {server:14} {s['runs']} runs: {s['whole']} whole, {s['empty']} empty "
              f"(in {s['runs with empty']} runs), {s['wrong']} wrong, {s['failed']} failed")
    bad = sum(s["empty"] + s["wrong"] + s["failed"] for s in sums.values())
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()

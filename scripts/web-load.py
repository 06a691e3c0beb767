#!/usr/bin/env python3
"""Many well-behaved clients against the firmware's two web servers, and
against nginx (one worker) serving the same answers, run after run.

Each run starts a firmware of its own on free loopback ports and, for
DURATION seconds per server, lets CLIENTS client processes (forked C
processes, scripts/web-load-client.c) each connect, send its whole request
head in one write and read the answer to the server's close, again and
again (the file server: a stored file of 100 KiB, a built-in page and a
missing name, answered 404; the picture server: the picture and its
page). With --drippers N, N more connections beside them send the start
of a head and then a byte every --drip-ms milliseconds (5000 by default),
never a whole head, and connect again when the server closes them. nginx,
started by this script on 127.0.0.1 with one worker, serves the same
bytes under the same load.

Every answer is checked: "empty" is a connection closed without a byte,
"wrong" one cut short or not the answer asked for, "failed" one refused,
reset or not answered within 30 s. For each empty answer the time from
the start of the client's connect to the close is listed.

usage: scripts/web-load.py [--runs N] [--duration S] [--clients N]
                           [--drippers N] [--drip-ms MS]
                           [--servers file,picture,nginx-file,nginx-picture]
                           [--nginx-backlog N] [--firmware PATH] [--capture FOLDER] [--keep]
"""

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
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
# The clients: forked C processes (web-load-client.c), built once per use.


def build_client(folder):
    program = os.path.join(folder, "web-load-client")
    subprocess.run(["cc", "-O2", "-o", program, os.path.join(ROOT, "scripts", "web-load-client.c")], check=True)
    return program


def load(client, port, requests, clients, drippers, drip_ms, duration):
    """The totals and, for each answer not whole, (outcome, seconds from the
    start of its connect, path, client port)."""
    arguments = [client, str(port), str(duration), str(clients), str(drippers), str(drip_ms)]
    for path, length in requests:
        arguments += [path, str(length)]
    lines = subprocess.run(arguments, check=True, capture_output=True, text=True).stdout.splitlines()
    fields = lines[0].split()
    total = {fields[i]: int(fields[i + 1]) for i in range(0, len(fields), 2)}
    empties = [(o, float(t), path, int(p)) for o, path, t, p in (line.split() for line in lines[1:])]
    return total, empties


# ---------------------------------------------------------------------------
# The servers.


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


def run_once(args, run, client):
    folder = tempfile.mkdtemp(prefix="web-load-")
    rows = []
    try:
        firmware, ports = start_firmware(args, folder)
        capture = start_capture(args, run, ports)
        index = fetch(ports["web"], "/index.html")
        page = fetch(ports["picture"], "/")
        picture = body_of(fetch(ports["picture"], "/Test.bmp"))
        files = {"/f100k.bin": bytes((i * 7 + i // 251) % 256 for i in range(100 * 1024))}
        store(ports["scpi"], "f100k.bin", files["/f100k.bin"])
        servers = {
            "file": ports["web"],
            "picture": ports["picture"],
        }
        paths = {
            "file": ["/f100k.bin", "/index.html", "/nothere.txt"],
            "picture": ["/Test.bmp", "/"],
        }
        nginx = None
        if any(s.startswith("nginx") for s in args.servers):
            os.makedirs(os.path.join(folder, "www"))
            for name, data in (("index.html", body_of(index)), ("Test.bmp", picture), ("page.html", body_of(page)),
                               ("f100k.bin", files["/f100k.bin"])):
                with open(os.path.join(folder, "www", name), "wb") as f:
                    f.write(data)
            nginx, nginx_port = start_nginx(folder, args.nginx_backlog)
            servers["nginx-file"] = servers["nginx-picture"] = nginx_port
            paths["nginx-file"] = paths["file"]
            paths["nginx-picture"] = ["/Test.bmp", "/page.html"]
        for server in args.servers:
            port = servers[server]
            # Each answer's whole length, as the server gives it when idle.
            asked = [(path, len(fetch(port, path))) for path in paths[server]]
            total, empties = load(client, port, asked, args.clients, args.drippers, args.drip_ms, args.duration)
            rows.append((server, total, empties))
            line = (f"run {run} {server:14} drippers {args.drippers:3}: {total['whole']:7} whole, "
                    f"{total['empty']} empty, {total['wrong']} wrong, {total['failed']} failed")
            if empties:
                line += "  [" + " ".join(f"{o}:{path}@{t}s(port {p})" for o, t, path, p in empties[:12]) + "]"
            print(line, flush=True)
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


def store(port, name, data):
    """Stores a file in the firmware's RAM volume over SCPI."""
    length = str(len(data)).encode()
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.sendall(b"MMEM:DATA '" + name.encode() + b"',#" + str(len(length)).encode() + length + data +
                  b";:SYST:ERR?\n")
        answer = b""
        while not answer.endswith(b"\n"):
            piece = s.recv(4096)
            if not piece:
                break
            answer += piece
    if not answer.startswith(b"0,"):
        sys.exit(f"web-load: the firmware did not store {name}: {answer!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--duration", type=float, default=15.0)
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--drippers", type=int, default=0)
    parser.add_argument("--drip-ms", type=int, default=5000, help="a dripping connection's time between bytes")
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
    sums = {}
    with tempfile.TemporaryDirectory(prefix="web-load-client-") as built:
        client = build_client(built)
        for run in range(1, args.runs + 1):
            for server, total, _ in run_once(args, run, client):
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

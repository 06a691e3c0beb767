#!/usr/bin/env python3
"""Receives the receiver's UDP trace datagrams on 127.0.0.1 and prints each
one decoded, as one JSON object a line.

    scripts/udp_trace_decode.py --port 19000 [--count N] [--timeout SECONDS] [--wav FILE]

With --wav, the coded speech of audio mode 13 (the audio datagrams of a
destination with "OPT", whose optional header names the mode) is also
written to FILE as a WAV file of format 0x31 (GSM 6.10, two 20 ms frames
to a 65-byte block), which sox and most players take.

Written from the datagram format alone: a 16-byte header (magic 0x0007C3A5,
0x0026, 0x0002, the sequence number, six zero bytes), then one attribute
block: tag, length (the bytes after this field), count, 0x77, the optional
header's length, the selector, the optional header and the data. Header
and attribute header are big-endian; with SWAP (selector bit 29) the
optional header and the data are little-endian. A datagram whose layout
does not add up is printed with "error" set.
"""

import argparse
import json
import socket
import struct
import sys

MAGIC = 0x0007C3A5
SWAP, SQUELCH, OPTIONAL, AUDIO = 0x20000000, 0x40000000, 0x80000000, 0x00040000
# Value fields in the order they are sent: bits 0 to 10, CHANnel, FREQuency:RX.
FIELDS = [(0, "level", "h"), (1, "offset", "i"), (2, "field_strength", "h"), (3, "am", "h"),
          (4, "am_positive", "h"), (5, "am_negative", "h"), (6, "fm", "i"), (7, "fm_positive", "i"),
          (8, "fm_negative", "i"), (9, "pm", "h"), (10, "bandwidth", "i"), (16, "channel", "h"),
          (17, "frequency", "I")]
DSCAN_FIELDS = [(0, "level", "h"), (2, "field_strength", "h"), (16, "channel", "h"), (17, "frequency", "I")]
# The blocks by tag: value records (their fields), level lists, audio.
VALUE_TAGS = {101: FIELDS, 201: FIELDS, 801: FIELDS, 301: DSCAN_FIELDS}
LEVEL_TAGS = (501, 601, 701)
AUDIO_TAG = 401
OPTIONAL_LAYOUTS = {
    101: "hhhhh2xIII", 201: "hhhhh", 801: "I", 301: "IIIIhhh", 501: "IIHhI", 401: "hhIIH8s2x"}
OPTIONAL_NAMES = {
    101: ["count", "hold_time", "dwell_time", "direction", "stop_control", "start", "stop", "step"],
    201: ["count", "hold_time", "dwell_time", "direction", "stop_control"],
    801: ["frequency"],
    301: ["start", "stop", "half_bandwidth", "frequency", "resolution_auto", "reference_level", "first_channel"],
    501: ["frequency", "span", "zero", "trace_mode", "average_time"],
    401: ["audio_mode", "sample_size", "frequency", "bandwidth", "demodulation", "demodulation_name"]}


def arrays(data, order, count, fields, selector):
    out, at = {}, 0
    for bit, name, kind in fields:
        if not selector & (1 << bit):
            continue
        size = struct.calcsize(kind) * count
        out[name] = list(struct.unpack_from(order + kind * count, data, at))
        at += size
    return out, at


def decode(datagram):
    result = {"bytes": len(datagram)}
    if len(datagram) < 28:
        result["error"] = "shorter than the headers"
        return result
    magic, word1, word2, sequence = struct.unpack_from(">IHHH", datagram, 0)
    tag, length, count, mark, optional_length, selector = struct.unpack_from(">HHHBBI", datagram, 16)
    result.update(sequence=sequence, tag=tag, length=length, count=count, selector=selector)
    problems = []
    if magic != MAGIC or word1 != 0x26 or word2 != 2 or datagram[10:16] != bytes(6) or mark != 0x77:
        problems.append("bad header")
    if length != len(datagram) - 20:
        problems.append("length %d for %d bytes" % (length, len(datagram) - 20))
    order = "<" if selector & SWAP else ">"
    optional = datagram[28:28 + optional_length]
    data = datagram[28 + optional_length:]
    if optional_length and tag in OPTIONAL_LAYOUTS:
        layout = OPTIONAL_LAYOUTS[tag]
        if tag == AUDIO_TAG and optional_length == 24:
            values = struct.unpack_from(order + layout, optional)
            values = list(values[:5]) + [values[5].split(b"\0")[0].decode("latin-1")]
        elif struct.calcsize(order + layout) == optional_length:
            values = list(struct.unpack_from(order + layout, optional))
        else:
            values = None
            problems.append("optional header of %d bytes" % optional_length)
        if values is not None:
            result["optional"] = dict(zip(OPTIONAL_NAMES[tag], values))
    if tag in VALUE_TAGS:
        try:
            result["data"], used = arrays(data, order, count, VALUE_TAGS[tag], selector)
            if used != len(data):
                problems.append("%d data bytes for %d expected" % (len(data), used))
        except struct.error:
            problems.append("data shorter than the count")
    elif tag in LEVEL_TAGS:
        if len(data) != 2 * count:
            problems.append("%d data bytes for %d levels" % (len(data), count))
        else:
            result["data"] = {"level": list(struct.unpack_from(order + "h" * count, data))}
    elif tag == AUDIO_TAG:
        result["audio"] = bool(selector & AUDIO)
        result["sample_bytes"] = len(data)
        result["samples_hex"] = data[:16].hex()
    else:
        problems.append("unknown tag")
    if problems:
        result["error"] = "; ".join(problems)
    return result


SPEECH_MODE, SPEECH_BLOCK_BYTES, SPEECH_BLOCK_SAMPLES, SPEECH_RATE = 13, 65, 320, 8000


def speech_of(datagram, decoded):
    """The coded speech a datagram carries, or nothing."""
    optional = decoded.get("optional", {})
    if decoded.get("tag") != AUDIO_TAG or "error" in decoded or optional.get("audio_mode") != SPEECH_MODE:
        return b""
    return datagram[28 + datagram[23]:]


def wav_of_speech(blocks):
    """The blocks behind a WAV header of format 0x31 (GSM 6.10)."""
    blocks = blocks[:len(blocks) // SPEECH_BLOCK_BYTES * SPEECH_BLOCK_BYTES]
    samples = len(blocks) // SPEECH_BLOCK_BYTES * SPEECH_BLOCK_SAMPLES
    bytes_per_second = SPEECH_RATE * SPEECH_BLOCK_BYTES // SPEECH_BLOCK_SAMPLES
    header = b"RIFF" + struct.pack("<I", 52 + len(blocks)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHHHH", 20, 0x31, 1, SPEECH_RATE, bytes_per_second, SPEECH_BLOCK_BYTES, 0,
                                    2, SPEECH_BLOCK_SAMPLES)
    header += b"fact" + struct.pack("<II", 4, samples)
    header += b"data" + struct.pack("<I", len(blocks))
    return header + blocks


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--count", type=int, default=0, help="stop after this many datagrams (0: never)")
    parser.add_argument("--timeout", type=float, default=60, help="stop after this many quiet seconds")
    parser.add_argument("--wav", help="also write the coded speech (audio mode 13) to this WAV file")
    options = parser.parse_args()
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 22)
    receiver.bind(("127.0.0.1", options.port))
    receiver.settimeout(options.timeout)
    print("listening on 127.0.0.1 port %d" % options.port, flush=True)
    received = 0
    speech = b""
    try:
        while options.count == 0 or received < options.count:
            try:
                datagram = receiver.recv(65536)
            except socket.timeout:
                break
            received += 1
            decoded = decode(datagram)
            speech += speech_of(datagram, decoded)
            print(json.dumps(decoded), flush=True)
    except KeyboardInterrupt:
        pass
    if options.wav:
        with open(options.wav, "wb") as wav:
            wav.write(wav_of_speech(speech))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""One connection of a stand-in update server, run by socat with the connection as
standard input and output. Reads the "UPDT" request, notes it in the record file and
answers as the JSON configuration given as the only argument says:

  xml      reply text after the header
  magic    the first four bytes (default "UPDT")
  length   the total length written in the header (default: the real one)
  pad_to   spaces appended to the text until the reply is this long
  pieces   the reply is written in this many pieces ...
  gap_ms   ... this many milliseconds apart
  silent   read the request, then answer nothing
  record   file the request's text is appended to, one line per connection
"""
import json
import struct
import sys
import time


def read_exact(stream, n, deadline):
    data = b""
    while len(data) < n and time.monotonic() < deadline:
        chunk = stream.read(n - len(data))
        if not chunk:
            break
        data += chunk
    return data


def main():
    config = json.load(open(sys.argv[1]))
    stdin = sys.stdin.buffer
    stdout = sys.stdout.buffer
    deadline = time.monotonic() + 10
    header = read_exact(stdin, 8, deadline)
    if len(header) < 8:
        return
    total = struct.unpack("<I", header[4:8])[0]
    body = read_exact(stdin, max(0, min(total, 4096) - 8), deadline)
    if config.get("record"):
        with open(config["record"], "a") as record:
            record.write("%s %d %s\n" % (header[:4].decode("latin-1"), total, body.decode("latin-1")))
    if config.get("silent"):
        time.sleep(30)
        return
    text = config.get("xml", "").encode()
    pad_to = config.get("pad_to", 0)
    if pad_to > 8 + len(text):
        text += b" " * (pad_to - 8 - len(text))
    length = config.get("length", 8 + len(text))
    reply = config.get("magic", "UPDT").encode("latin-1")[:4] + struct.pack("<I", length) + text
    pieces = max(1, config.get("pieces", 1))
    size = (len(reply) + pieces - 1) // pieces
    for i in range(pieces):
        if i:
            time.sleep(config.get("gap_ms", 0) / 1000.0)
        stdout.write(reply[i * size:(i + 1) * size])
        stdout.flush()
    # Hold the connection until the client closes it.
    read_exact(stdin, 1, time.monotonic() + 10)


if __name__ == "__main__":
    main()

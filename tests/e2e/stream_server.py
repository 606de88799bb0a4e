#!/usr/bin/env python3
"""A loopback HTTP server for the stream tests; it never listens beyond
127.0.0.1.

  stream_server.py FOLDER PORT_FILE [--rate BYTES_PER_S] [--stop-after BYTES]

Serves the files of FOLDER:
  /files/NAME     the file, with byte ranges (206 answers) when asked
  /radio/NAME     the file over and over as an internet radio would send
                  it: no length, and, when the client asks with
                  "Icy-MetaData: 1", a metadata block every METAINT bytes
                  whose StreamTitle is the text of FOLDER/title.txt as it
                  is at that moment
  /norange/NAME   the file with its length but no ranges (200 always)

Every request is written to FOLDER/requests.log with the range it asked
for ("-" for none). --rate paces every answer at that many bytes a second (a radio or a film
sent as fast as it plays); --stop-after ends the whole server, mid-answer,
once it has sent that many bytes of media, so the connection drops and
every reconnection is refused. The port chosen is written to PORT_FILE.
"""
import http.server
import os
import re
import socketserver
import sys
import threading
import time

METAINT = 8192


class Options:
    folder = "."
    rate = 0
    stop_after = 0
    sent = 0
    lock = threading.Lock()


def count_sent(n):
    with Options.lock:
        Options.sent += n
        if Options.stop_after and Options.sent >= Options.stop_after:
            # The server goes away in the middle of an answer.
            os._exit(0)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def pace(self, data, started, total_before):
        self.wfile.write(data)
        self.wfile.flush()
        count_sent(len(data))
        if Options.rate:
            due = started + (total_before + len(data)) / Options.rate
            delay = due - time.monotonic()
            if delay > 0:
                time.sleep(delay)

    def send_body(self, data):
        started = time.monotonic()
        done = 0
        for at in range(0, len(data), 4096):
            piece = data[at:at + 4096]
            self.pace(piece, started, done)
            done += len(piece)

    def file_data(self, name):
        path = os.path.join(Options.folder, os.path.basename(name))
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        # Each request with the range it asked for, for the test to read.
        with Options.lock, open(os.path.join(Options.folder, "requests.log"), "a") as f:
            f.write("%s %s\n" % (self.path, self.headers.get("Range", "-")))
        try:
            kind, _, name = self.path.lstrip("/").partition("/")
            if kind == "radio":
                return self.radio(name)
            data = self.file_data(name)
        except (OSError, ValueError):
            self.send_error(404)
            return
        try:
            ranged = kind == "files"
            match = re.match(r"bytes=(\d+)-(\d*)$", self.headers.get("Range", "")) if ranged else None
            if match:
                first = int(match.group(1))
                last = int(match.group(2)) if match.group(2) else len(data) - 1
                last = min(last, len(data) - 1)
                if first > last:
                    self.send_response(416)
                    self.send_header("Content-Range", "bytes */%d" % len(data))
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send_response(206)
                self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, len(data)))
                body = data[first:last + 1]
            else:
                self.send_response(200)
                body = data
            if ranged:
                self.send_header("Accept-Ranges", "bytes")
            else:
                self.send_header("Accept-Ranges", "none")
            self.send_header("Content-Type", "application/octet-stream" if not name.endswith(".m3u8")
                             else "application/vnd.apple.mpegurl")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.send_body(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def radio(self, name):
        data = self.file_data(name)
        meta = self.headers.get("Icy-MetaData", "") == "1"
        self.protocol_version = "HTTP/1.0"
        self.send_response(200)
        self.send_header("Content-Type", "audio/mpeg")
        self.send_header("icy-name", "Valmora Test Radio")
        if meta:
            self.send_header("icy-metaint", str(METAINT))
        self.end_headers()
        started = time.monotonic()
        done = 0
        at = 0
        try:
            while True:
                piece = bytearray()
                while len(piece) < METAINT:
                    take = data[at:at + METAINT - len(piece)]
                    piece += take
                    at = (at + len(take)) % len(data)
                self.pace(bytes(piece), started, done)
                done += len(piece)
                if meta:
                    self.wfile.write(self.metadata())
        except (BrokenPipeError, ConnectionResetError):
            pass

    def metadata(self):
        try:
            with open(os.path.join(Options.folder, "title.txt"), encoding="utf-8") as f:
                title = f.read().strip()
        except OSError:
            title = ""
        text = ("StreamTitle='%s';" % title.replace("'", "")).encode("utf-8")[:255 * 16]
        blocks = (len(text) + 15) // 16
        return bytes([blocks]) + text + b"\0" * (blocks * 16 - len(text))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    args = sys.argv[1:]
    Options.folder = args[0]
    port_file = args[1]
    rest = args[2:]
    while rest:
        if rest[0] == "--rate":
            Options.rate = int(rest[1])
        elif rest[0] == "--stop-after":
            Options.stop_after = int(rest[1])
        else:
            sys.exit("unknown option " + rest[0])
        rest = rest[2:]
    server = Server(("127.0.0.1", 0), Handler)
    with open(port_file + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".part", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()

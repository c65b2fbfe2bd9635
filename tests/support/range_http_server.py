#!/usr/bin/env python3
"""A static HTTP server on loopback for the fleet's tests, with Range.

Serves one folder. Prints its port on the first line of stdout, then one
line per request: "GET <path> <range or ->". Faults for the tests:
  --cut-after N   the first answer for each path sends N bytes of its body
                  and closes the connection (a network cut part-way)
  --slow          bodies trickle out in small blocks (time to kill a client)
"""
import argparse
import http.server
import os
import re
import sys
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--cut-after", type=int, default=-1)
    parser.add_argument("--slow", action="store_true")
    options = parser.parse_args()
    root = os.path.realpath(options.root)
    served = set()
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            wanted = self.headers.get("Range")
            print("GET %s %s" % (self.path, wanted or "-"), flush=True)
            path = os.path.realpath(os.path.join(root, self.path.lstrip("/")))
            if not path.startswith(root + os.sep) or not os.path.isfile(path):
                self.send_error(404)
                return
            size = os.path.getsize(path)
            start = 0
            match = re.fullmatch(r"bytes=(\d+)-", wanted or "")
            if match:
                start = int(match.group(1))
                if start >= size:
                    self.send_response(416)
                    self.send_header("Content-Range", "bytes */%d" % size)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send_response(206)
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
            else:
                self.send_response(200)
            self.send_header("Content-Length", str(size - start))
            self.send_header("Accept-Ranges", "bytes")
            self.end_headers()
            with lock:
                first = self.path not in served
                served.add(self.path)
            limit = options.cut_after if first and options.cut_after >= 0 else None
            sent = 0
            with open(path, "rb") as body:
                body.seek(start)
                while True:
                    block = body.read(16384 if options.slow else 65536)
                    if not block:
                        break
                    if limit is not None and sent + len(block) > limit:
                        self.wfile.write(block[: limit - sent])
                        self.wfile.flush()
                        self.close_connection = True
                        return
                    self.wfile.write(block)
                    sent += len(block)
                    if options.slow:
                        self.wfile.flush()
                        time.sleep(0.05)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A stand-in for a PostgreSQL server on the venue's network that wants the
password in clear: it answers "no" to TLS and asks for a clear-text password.
Usage: pg_cleartext_server.py ADDRESS. Prints "port N" once listening, then
one line for each thing a client sends: "ssl-request", "gss-request",
"startup", "password" (with what was sent) and "closed"."""
import socket
import struct
import sys

SSL_REQUEST = 80877103
GSS_REQUEST = 80877104
PROTOCOL_3 = 196608


def say(*words):
    print(*words, flush=True)


def read_exactly(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def serve(conn):
    while True:
        length, code = struct.unpack("!ii", read_exactly(conn, 8))
        read_exactly(conn, length - 8)
        if code == SSL_REQUEST:
            say("ssl-request")
            conn.sendall(b"N")
        elif code == GSS_REQUEST:
            say("gss-request")
            conn.sendall(b"N")
        elif code == PROTOCOL_3:
            say("startup")
            break
        else:
            say("unknown", code)
            return
    # AuthenticationCleartextPassword.
    conn.sendall(b"R" + struct.pack("!ii", 8, 3))
    kind = read_exactly(conn, 1)
    length = struct.unpack("!i", read_exactly(conn, 4))[0]
    body = read_exactly(conn, length - 4)
    if kind == b"p":
        say("password", body.rstrip(b"\0").decode("utf-8", "replace"))
    error = b"SFATAL\0C28P01\0Mpassword authentication failed\0\0"
    conn.sendall(b"E" + struct.pack("!i", len(error) + 4) + error)


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((sys.argv[1], 0))
    server.listen(8)
    say("port", server.getsockname()[1])
    while True:
        conn, _ = server.accept()
        with conn:
            try:
                serve(conn)
            except (EOFError, ConnectionError):
                pass
        say("closed")


if __name__ == "__main__":
    main()

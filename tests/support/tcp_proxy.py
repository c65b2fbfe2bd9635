#!/usr/bin/python3
"""A loopback TCP proxy that the tests can stall or cut, to show how a
program behaves when its server stops answering.

Usage: tcp_proxy.py TARGET_PORT

It listens on a free port of 127.0.0.1, forwards every connection to
127.0.0.1:TARGET_PORT and prints "PORT <n>" on stdout once ready. Commands,
one a line on stdin, each answered with "ok":
  stall   stop forwarding in both directions; connections stay open, so the
          peers' kernels keep acknowledging and only the answers are missing
          (a server that hangs); new connections are accepted but not
          forwarded either
  resume  forward again (what was held back goes on)
  cut     close every connection at once
  down    cut, and close every new connection at once (a server that is off)
  up      accept and forward new connections again
It ends when stdin is closed.
"""

import asyncio
import sys


class Proxy:
    def __init__(self, target_port):
        self.target_port = target_port
        self.flowing = asyncio.Event()
        self.flowing.set()
        self.writers = set()
        self.down = False

    async def pump(self, reader, writer):
        try:
            while True:
                data = await reader.read(65536)
                if not data:
                    break
                await self.flowing.wait()
                writer.write(data)
                await writer.drain()
        except (ConnectionError, OSError):
            pass
        finally:
            writer.close()

    async def handle(self, client_reader, client_writer):
        if self.down:
            client_writer.transport.abort()
            return
        self.writers.add(client_writer)
        try:
            await self.flowing.wait()
            server_reader, server_writer = await asyncio.open_connection(
                "127.0.0.1", self.target_port)
        except OSError:
            client_writer.close()
            self.writers.discard(client_writer)
            return
        self.writers.add(server_writer)
        await asyncio.gather(self.pump(client_reader, server_writer),
                             self.pump(server_reader, client_writer))
        self.writers.discard(client_writer)
        self.writers.discard(server_writer)

    def command(self, line):
        if line == "stall":
            self.flowing.clear()
        elif line == "resume":
            self.flowing.set()
        elif line in ("cut", "down"):
            self.down = line == "down"
            for writer in list(self.writers):
                writer.transport.abort()
            self.writers.clear()
        elif line == "up":
            self.down = False


async def main():
    proxy = Proxy(int(sys.argv[1]))
    server = await asyncio.start_server(proxy.handle, "127.0.0.1", 0)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = await reader.readline()
        if not line:
            break
        proxy.command(line.decode().strip())
        print("ok", flush=True)
    server.close()


if __name__ == "__main__":
    asyncio.run(main())

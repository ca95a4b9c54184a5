# A real WebSocket server (python3-websockets) for the client's tests, on
# 127.0.0.1 and a free port. Prints "port N" first, then one line per event.
# What a connection gets depends on its path:
#   /echo   every message is sent back as it came (text or binary), after a
#           line "got text N" or "got binary N"
#   /ping   the server pings with b"hi" and prints "pong" once answered,
#           then echoes like /echo
#   /close  the server closes with 4000 "bye" and prints "closed C", C being
#           the status of the client's close frame
# When a connection ends, "ended C" gives the status the client closed with.
import asyncio

import websockets


def report(*words):
    print(*words, flush=True)


async def echo(ws):
    async for message in ws:
        report("got", "text" if isinstance(message, str) else "binary", len(message))
        await ws.send(message)


async def handler(ws):
    try:
        if ws.path == "/echo":
            await echo(ws)
        elif ws.path == "/ping":
            pong = await ws.ping(b"hi")
            await asyncio.wait_for(pong, 10)
            report("pong")
            await echo(ws)
        elif ws.path == "/close":
            await ws.close(4000, "bye")
            report("closed", ws.close_rcvd.code if ws.close_rcvd else "none")
    except websockets.ConnectionClosed:
        pass
    report("ended", ws.close_code)


async def main():
    async with websockets.serve(handler, "127.0.0.1", 0, ping_interval=None, max_size=None) as server:
        report("port", server.sockets[0].getsockname()[1])
        await asyncio.Future()


asyncio.run(main())

#!/usr/bin/env python3
"""Writes a few valid serialized-value blocks as a starting corpus."""
import os
import struct
import sys

MAGIC = bytes([0xF0, 0x9F, 0x93, 0x9D])


def block(root, objects, texts):
    """root: tagged value bytes; objects: entry payloads as (kind, bytes);
    texts: byte strings. Lays the block out as the engine writes it."""
    out = bytearray(MAGIC + struct.pack("<II", 1, 0))
    out += root + b"\xff"
    chunks = []
    if objects:
        start = len(out)
        out += struct.pack("<I", len(objects))
        for kind, payload in objects:
            out += bytes([kind]) + struct.pack("<I", len(payload)) + payload
        chunks.append((b"OBJS", start, len(out) - start))
        out += b"\xff"
    if texts:
        start = len(out)
        out += struct.pack("<I", len(texts))
        for text in texts:
            out += struct.pack("<I", len(text)) + text
        chunks.insert(0, (b"TEXT", start, len(out) - start))
        out += b"\xff"
    directory = len(out)
    out += struct.pack("<I", len(chunks))
    for kind, start, size in chunks:
        out += kind + struct.pack("<II", start, size)
    out += b"\xff"
    struct.pack_into("<I", out, 8, directory)
    return bytes(out)


def obj(i):
    return b"\x03" + struct.pack("<I", i)


def integer(n):
    return b"\x01" + struct.pack("<q", n)


def array(*values):
    return 2, struct.pack("<I", len(values)) + b"".join(values)


def string(text_id):
    return 1, struct.pack("<I", text_id)


def map_(key_ids, pairs):
    body = struct.pack("<II", len(key_ids), len(pairs))
    body += b"".join(struct.pack("<I", k) for k in key_ids)
    body += b"".join(struct.pack("<I", h) + v for h, v in pairs)
    return 3, body


SEEDS = {
    "null": block(b"\x00", [], []),
    "integer": block(integer(-5), [], []),
    "decimal": block(b"\x02" + struct.pack("<f", 1.5), [], []),
    "string": block(obj(0), [string(0)], [b"ab"]),
    "self_array": block(obj(0), [array(obj(0), integer(1))], []),
    "nested": block(obj(0), [array(obj(1), obj(2), b"\x00"), map_([0, 1], [(0x1234, obj(2)), (0x5678, obj(0))]),
                             string(2)], [b"name", b"list", b"value"]),
    "empty_entry": block(obj(0), [array(b"\x00"), (0, b"")], []),
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "corpus"
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name + ".qsv"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

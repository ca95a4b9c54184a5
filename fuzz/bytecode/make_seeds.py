#!/usr/bin/env python3
"""Writes a few valid compiled-script containers as a starting corpus."""
import os
import struct
import sys


def murmur(text):
    data = text.encode()
    m, seed = 0x5BD1E995, 0xDEADBEEF
    h = (seed ^ len(data)) & 0xFFFFFFFF
    i = 0
    while len(data) - i >= 4:
        k = struct.unpack_from("<I", data, i)[0]
        k = (k * m) & 0xFFFFFFFF
        k ^= k >> 24
        k = (k * m) & 0xFFFFFFFF
        h = ((h * m) & 0xFFFFFFFF) ^ k
        i += 4
    rest = data[i:]
    if len(rest) >= 3:
        h ^= rest[2] << 16
    if len(rest) >= 2:
        h ^= rest[1] << 8
    if len(rest) >= 1:
        h ^= rest[0]
        h = (h * m) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * m) & 0xFFFFFFFF
    h ^= h >> 15
    return h


def record(version, code, arity, min_arity, name, constants, lines=None):
    out = struct.pack("<I", len(code))
    out += struct.pack("<I", arity) if version == 0 else struct.pack("<BB", arity, min_arity)
    if version > 2:
        out += struct.pack("<I", 0)
    out += struct.pack("<I", murmur(name)) + bytes(code)
    if lines is not None:
        out += b"".join(struct.pack("<I", line) for line in lines)
    out += struct.pack("<I", len(constants))
    for kind, value in constants:
        if kind == 1:
            out += struct.pack("<Bi", 1, value)
        elif kind == 2:
            out += struct.pack("<Bf", 2, value)
        else:
            out += b"\x03" + value.encode() + b"\x00"
    return out


def container(version, flags, records, tokens=(), source=None):
    out = b"QTVM" + struct.pack("<BBHi", version, flags, 0, len(records)) + b"".join(records)
    if flags & 1:
        out += struct.pack("<I", len(tokens)) + b"".join(t.encode() + b"\x00" for t in tokens)
    if source is not None:
        out += source.encode() + b"\x00"
    return out


def main(folder):
    os.makedirs(folder, exist_ok=True)
    # OP_CONSTANT 0, OP_INTEGER 2, OP_ADD, OP_JUMP_IF_FALSE +1, OP_NULL, OP_RETURN
    code = [1, 0, 0, 0, 0, 75, 2, 0, 0, 0, 22, 18, 1, 0, 32, 11]
    consts = [(1, 40), (2, 1.5), (3, "text")]
    seeds = {
        "v0": container(0, 0, [record(0, code, 0, 0, "main", consts)]),
        "v1": container(1, 2, [record(1, code, 2, 1, "main", consts)], source="init.qsl"),
        "v3_debug": container(3, 3, [record(3, code, 0, 0, "main", consts, [1] * len(code)),
                                     record(3, [32, 11], 1, 1, "helper", [], [2, 2])],
                              ["<anonymous-fn>", "main", "helper"], "Objects/Player.qsl"),
        # OP_WITH 3 1 +8, OP_WITH 1 -4, OP_WITH 2, OP_SWITCH_TABLE 1 entry, OP_NULL x3, OP_RETURN
        "with_switch": container(1, 0, [record(1, [52, 3, 1, 8, 0, 52, 1, 4, 0, 52, 2, 255, 255,
                                                   57, 1, 0, 0, 0, 0, 32, 32, 32, 32, 11],
                                               0, 0, "main", [(1, 1)])]),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name + ".ibc"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "corpus")

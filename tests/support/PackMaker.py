# Writes data packs for the resource tests, independently of the engine:
# the table with struct, compression with zlib, keys with zlib.crc32, and the
# entry scrambler written out again from its description in
# src/core/PackScrambler.cpp.
import struct, zlib

def key_block(seed):
    x, block = seed, []
    for _ in range(16):
        x = (x * 1664525 + 1013904223) & 0xFFFFFFFF
        block.append(x >> 24)
    return block

def scramble(data, key_text):
    size = len(data)
    if size == 0:
        return data
    path_key = key_block(zlib.crc32(key_text.encode()))
    size_key = key_block(zlib.crc32(struct.pack('<Q', size)))
    i, j = size_key[0] & 15, path_key[0] & 15
    running = (size ^ (size >> 7) ^ (size >> 14) ^ (size >> 21)) & 0x7F
    swap = False
    out = bytearray(data)
    for n in range(size):
        b = out[n] ^ path_key[i]
        if swap:
            b = ((b << 4) | (b >> 4)) & 0xFF
        out[n] = b ^ running ^ size_key[j]
        i, j = (i + 1) & 15, (j + 5) & 15
        running = (running * 5 + 3) & 0x7F
        if i == 0:
            swap = not swap
    return bytes(out)

def write(path, entries, magic=b'QUERN'):
    """entries: dicts with key (text), data (bytes) and optional compress,
    scramble (bools), flags, and raw table overrides offset, size, stored."""
    table, blobs = [], []
    position = 10 + 32 * len(entries)
    for e in entries:
        data = e['data']
        if e.get('scramble'):
            data = scramble(data, e['key'])
        # A stored length equal to the size means a plain entry: zlib data of
        # exactly the data's length would be taken for the data itself.
        packed = zlib.compress(data, 9) if e.get('compress') else data
        stored = data if len(packed) == len(data) else packed
        flags = e.get('flags', 2 if e.get('scramble') else 0)
        table.append(struct.pack('<IQQIQ', zlib.crc32(e['key'].encode()),
                                 e.get('offset', position), e.get('size', len(e['data'])),
                                 flags, e.get('stored', len(stored))))
        blobs.append(stored)
        position += len(stored)
    with open(path, 'wb') as f:
        f.write(magic + b'\0\0\0' + struct.pack('<H', len(entries)))
        f.write(b''.join(table) + b''.join(blobs))

# Independent reference values for the engine hashes: CRC-32 and MD5 from the
# standard library, MurmurHash2 and sign-extended FNV-1a written out from the
# published algorithms. Prints one line per input:
#   hex-bytes crc32 md5 murmur(0xDEADBEEF) murmur(0x9747B28C) fnv1a
#   fnv1a(from 0x12345678) crc32(md5) crc32-continued-from-register-0x1234ABCD
import hashlib, random, struct, zlib

M32 = 0xFFFFFFFF

def murmur2(data, seed):
    m = 0x5BD1E995
    h = (seed ^ len(data)) & M32
    whole = len(data) & ~3
    for i in range(0, whole, 4):
        k = struct.unpack_from('<I', data, i)[0]
        k = (k * m) & M32
        k ^= k >> 24
        k = (k * m) & M32
        h = ((h * m) & M32) ^ k
    tail = data[whole:]
    if len(tail) >= 3: h ^= tail[2] << 16
    if len(tail) >= 2: h ^= tail[1] << 8
    if len(tail) >= 1:
        h ^= tail[0]
        h = (h * m) & M32
    h ^= h >> 13
    h = (h * m) & M32
    h ^= h >> 15
    return h

def fnv1a_signed(data, h=0x811C9DC5):
    for b in data:
        h ^= (b - 256 if b >= 128 else b) & M32
        h = (h * 16777619) & M32
    return h

rng = random.Random(1321)
inputs = [bytes(rng.randrange(256) for _ in range(n)) for n in range(0, 140)]
inputs += [b'123456789', 'h\u00e9llo w\u00f6rld'.encode(), bytes(range(256)) * 5]
for data in inputs:
    md5 = hashlib.md5(data).digest()
    print(data.hex() or '-', '%08x' % zlib.crc32(data), md5.hex(),
          '%08x' % murmur2(data, 0xDEADBEEF), '%08x' % murmur2(data, 0x9747B28C),
          '%08x' % fnv1a_signed(data), '%08x' % fnv1a_signed(data, 0x12345678),
          '%08x' % zlib.crc32(md5), '%08x' % zlib.crc32(data, ~0x1234ABCD & M32))

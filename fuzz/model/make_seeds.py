#!/usr/bin/env python3
"""Writes a starting corpus for the model target: small MD3 models of
OpenArena (fetched by scripts/fetch-fixtures.sh), and own "QMDL" and RSDK
models laid out by Python's struct.
  make_seeds.py CORPUS_DIR [OPENARENA_DIR]
"""
import glob
import os
import random
import shutil
import struct
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ONE = 65536


def cstring(text):
    return text.encode() + b"\0"


def qmdl(meshes, materials=(), animations=(), positions=(), normals=(), uvs=(), colors=()):
    """A mesh: (name, flags, material, vertices, triangles, frames, position
    indices, normal indices, uv indices, colour indices, triangle indices)."""
    body = b""
    for name, flags, material, verts, tris, frames, pos, nrm, uv, col, idx in meshes:
        body += cstring(name) + bytes([flags | (8 if material is not None else 0)])
        if material is not None:
            body += bytes([material])
        body += struct.pack("<IIH", verts, tris, frames)
        for lst in (pos, nrm, uv, col):
            body += b"".join(struct.pack("<I", i) for i in lst)
        body += b"".join(struct.pack("<I", i) for i in idx)
    mats = bytes([len(materials)])
    for name, flags, entries, extra in materials:
        mats += cstring(name) + bytes([flags])
        for texture, color in entries:
            mats += cstring(texture) + struct.pack("<I", color)
        mats += bytes(extra)
    anims = struct.pack("<H", len(animations)) + b"".join(
        cstring(n) + struct.pack("<II", s, l) for n, s, l in animations)
    stores = [struct.pack("<I", len(positions)) + b"".join(struct.pack("<3q", *p) for p in positions),
              struct.pack("<I", len(normals)) + b"".join(struct.pack("<3q", *n) for n in normals),
              struct.pack("<I", len(uvs)) + b"".join(struct.pack("<2q", *t) for t in uvs),
              struct.pack("<I", len(colors)) + b"".join(bytes(c) for c in colors)]
    sections = [body, mats, anims] + stores
    offsets, at = [], 35
    for section in sections:
        offsets.append(at)
        at += len(section)
    # Stores first in the header, then meshes, materials and animations.
    header = b"QMDL" + bytes([0]) + struct.pack("<H", len(meshes))
    header += struct.pack("<7I", offsets[3], offsets[4], offsets[5], offsets[6], offsets[0], offsets[1], offsets[2])
    return header + b"".join(sections)


def own_models():
    square = [(0, 0, 0), (ONE, 0, 0), (ONE, ONE, 0), (0, ONE, 0), (0, 0, ONE), (ONE, ONE, ONE)]
    quad = ("quad", 7, 0, 4, 2, 2, [0, 1, 2, 3, 4, 1, 5, 3], [0] * 8, [0, 1, 2, 3] * 2, [0, 1, 0, 1] * 2,
            [0, 1, 2, 0, 2, 3])
    loose = ("loose", 0, None, 3, 1, 1, [0, 9, 2], [], [], [], [0, 1, 2])
    return {
        "quad": qmdl([quad], materials=[("wood", 0x3F, [("Tilesets/Meadow.png", 0), ("", 1), ("", 0), ("", 1)],
                                         [128, 200, 255])],
                     animations=[("Idle", 0, 1), ("Wave", 0, 2)], positions=square, normals=[(0, 0, ONE)],
                     uvs=[(0, 0), (ONE, 0), (ONE, ONE), (0, ONE)], colors=[(255, 0, 0, 255), (0, 0, 255, 128)]),
        "two-meshes": qmdl([quad, loose], positions=square, normals=[(0, ONE, 0)], uvs=[(0, 0)] * 4,
                           colors=[(1, 2, 3, 4)] * 2),
    }


def rsdk_model(flags, face, verts, frames, indices, seed):
    rnd = random.Random(seed)
    out = struct.pack(">I", 0x4D444C00) + struct.pack("<BBHH", flags, face, verts, frames)
    if flags & 2:
        out += b"".join(struct.pack("<2f", rnd.random(), rnd.random()) for _ in range(verts))
    if flags & 4:
        out += b"".join(struct.pack("<I", rnd.getrandbits(32)) for _ in range(verts))
    out += struct.pack("<H", len(indices)) + b"".join(struct.pack("<H", i) for i in indices)
    for _ in range(frames * verts):
        out += struct.pack("<3f", *(rnd.uniform(-50, 50) for _ in range(3)))
        if flags & 1:
            out += struct.pack("<3f", *(rnd.uniform(-1, 1) for _ in range(3)))
    return out


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "model-corpus"
    arena = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build-test", "fixtures", "openarena")
    os.makedirs(out, exist_ok=True)
    for name, data in own_models().items():
        open(os.path.join(out, name + ".qmdl"), "wb").write(data)
    open(os.path.join(out, "rsdk-tris.mdl"), "wb").write(rsdk_model(7, 3, 6, 3, [0, 1, 2, 3, 4, 5, 5, 4, 0], 1))
    open(os.path.join(out, "rsdk-quads.mdl"), "wb").write(rsdk_model(1, 4, 4, 1, [0, 1, 2, 3], 2))
    # Eight of a spread of sizes between 500 bytes and 12 KB: models with
    # surfaces, frames and tags, small enough to mutate quickly.
    models = sorted((p for p in glob.glob(os.path.join(arena, "**", "*.md3"), recursive=True)
                     if 500 <= os.path.getsize(p) <= 12000), key=os.path.getsize)
    for path in models[::max(1, len(models) // 8)][:8]:
        shutil.copy(path, os.path.join(out, "md3-" + os.path.basename(path)))
    print("%d seeds in %s" % (len(os.listdir(out)), out))


if __name__ == "__main__":
    main()

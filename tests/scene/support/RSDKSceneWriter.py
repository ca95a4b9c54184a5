"""Writes RSDK scene files and configuration files for the tests,
independently of the engine: Python's struct, zlib and hashlib. Numbers are
little-endian; a string is a count byte and its bytes; a compressed block is
a 32-bit length (of what follows it), a big-endian 32-bit size and zlib data.

A scene is a dict:
  magic: 4 bytes, default b'SCN\\0'
  editor: the 16 bytes after the magic; editor_text: the counted bytes after
          them (both skipped by a reader)
  layers: list of dicts with name, type, draw_order, width, height, relative,
          constant, scroll_infos [(relative, constant, deforms)],
          scroll_indexes (bytes), tiles (width x height 16-bit values, row
          after row); scroll_count overrides the stored count, scroll_size /
          tile_size the stored uncompressed size of a block, and
          scroll_block / tile_block replace a block's zlib data
  objects: list of dicts with name, attributes [(name, type)] (attribute 0,
           the position, is not listed), entities [dicts with slot, x, y
           (numbers, stored as unsigned 16.16) and values (one per listed
           attribute)]; attribute_count / entity_count override the stored
           counts
  layer_count / object_count override the stored counts.

A configuration file is a dict:
  magic: default b'CFG\\0'
  object_names: [names]
  banks: {bank: {row: [(red, green, blue)] * 16}} for banks 0 to 7
  sounds: [(name, byte)]
  game: True for Game/GameConfig.bin (title, subtitle and version strings, a
        byte and a 16-bit value before the object names), else
        StageConfig.bin (one byte).
"""
import hashlib
import struct
import zlib


def digest(name):
    return hashlib.md5(name.encode()).digest()


def string(text):
    data = text.encode() if isinstance(text, str) else text
    return bytes([len(data)]) + data


def block(plain, size=None, packed=None):
    packed = zlib.compress(plain) if packed is None else packed
    size = len(plain) if size is None else size
    return struct.pack('<I', 4 + len(packed)) + struct.pack('>I', size) + packed


def fixed(number):
    return int(round(number * 65536)) & 0xFFFFFFFF


def value(kind, item):
    if kind == 0:
        return struct.pack('<B', item)
    if kind == 1:
        return struct.pack('<H', item)
    if kind in (2, 7, 11):
        return struct.pack('<I', item & 0xFFFFFFFF)
    if kind == 3:
        return struct.pack('<b', item)
    if kind == 4:
        return struct.pack('<h', item)
    if kind in (5, 6):
        return struct.pack('<i', item)
    if kind == 8:
        return struct.pack('<H', len(item)) + b''.join(struct.pack('<H', ord(c)) for c in item)
    if kind == 9:
        return struct.pack('<ii', int(round(item[0] * 65536)), int(round(item[1] * 65536)))
    return b''


def layer(fields):
    out = b'\0' + string(fields['name'])
    out += struct.pack('<BBHHhh', fields.get('type', 0), fields.get('draw_order', 0), fields['width'],
                       fields['height'], fields.get('relative', 256), fields.get('constant', 0))
    infos = fields.get('scroll_infos', [(256, 0, 0)])
    out += struct.pack('<H', fields.get('scroll_count', len(infos)))
    for relative, constant, deforms in infos:
        out += struct.pack('<hhBB', relative, constant, deforms, 0)
    out += block(fields.get('scroll_indexes', b''), fields.get('scroll_size'), fields.get('scroll_block'))
    tiles = b''.join(struct.pack('<H', tile) for tile in fields.get('tiles', []))
    out += block(tiles, fields.get('tile_size'), fields.get('tile_block'))
    return out


def definition(fields):
    attributes = fields.get('attributes', [])
    out = digest(fields['name'])
    out += bytes([fields.get('attribute_count', len(attributes) + 1)])
    for name, kind in attributes:
        out += digest(name) + bytes([kind])
    entities = fields.get('entities', [])
    out += struct.pack('<H', fields.get('entity_count', len(entities)))
    for entity in entities:
        out += struct.pack('<HII', entity['slot'], fixed(entity['x']), fixed(entity['y']))
        for (name, kind), item in zip(attributes, entity.get('values', [])):
            out += value(kind, item)
    return out


def write(scene):
    out = scene.get('magic', b'SCN\0')
    out += scene.get('editor', bytes(16)) + string(scene.get('editor_text', b'')) + b'\0'
    layers = scene.get('layers', [])
    out += bytes([scene.get('layer_count', len(layers))])
    out += b''.join(layer(fields) for fields in layers)
    objects = scene.get('objects', [])
    out += bytes([scene.get('object_count', len(objects))])
    out += b''.join(definition(fields) for fields in objects)
    return out


def config(fields):
    out = fields.get('magic', b'CFG\0')
    if fields.get('game'):
        out += string('Title') + string('Subtitle') + string('1.0') + b'\x01' + struct.pack('<H', 7)
    else:
        out += b'\x01'
    names = fields.get('object_names', [])
    out += bytes([len(names)]) + b''.join(string(name) for name in names)
    banks = fields.get('banks', {})
    for bank in range(8):
        rows = banks.get(bank, {})
        out += struct.pack('<H', sum(1 << row for row in rows))
        for row in sorted(rows):
            out += b''.join(bytes(color) for color in rows[row])
    sounds = fields.get('sounds', [])
    out += bytes([len(sounds)]) + b''.join(string(name) + bytes([byte]) for name, byte in sounds)
    return out

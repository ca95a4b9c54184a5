"""Writes the engine's own scene files ("QSCN") for the tests, independently
of the engine: Python's struct, zlib and hashlib.

A scene is a dict:
  version: (major, minor, patch), default (0, 1, 0)
  layers: list of dicts with name, behavior, group, width, height, relative,
          constant, scroll_infos [(relative, constant, deforms)],
          scroll_indexes (bytes), tiles (width x height words, row after row);
          optional scroll_size / tile_size give the stored uncompressed size
          of a block, scroll_block / tile_block replace a block's zlib data
  classes: list of (name, [(property, type)])
  entities: list of dicts with class (a name, None for the no-class marker),
            x, y (numbers, stored as unsigned 16.16), filter, properties
            [(name, type, value)]
  layer_count / class_count / entity_count override the stored counts.
"""
import hashlib
import struct
import zlib

NO_CLASS = bytes([0x19] * 4 + [0x29] * 4 + [0x39] * 4 + [0x49] * 4)


def digest(name):
    return hashlib.md5(name.encode()).digest()


def string(text):
    data = text.encode()
    return bytes([len(data)]) + data


def block(plain, size=None, packed=None):
    packed = zlib.compress(plain) if packed is None else packed
    size = len(plain) if size is None else size
    return struct.pack('<I', 4 + len(packed)) + struct.pack('>I', size) + packed


def fixed(value):
    return int(round(value * 65536)) & 0xFFFFFFFF


def value(kind, item):
    if kind in (0, 3):
        return struct.pack('<B', item)
    if kind in (1, 4):
        return struct.pack('<H', item)
    if kind in (2, 5, 6, 7, 10, 11):
        return struct.pack('<I', item & 0xFFFFFFFF)
    if kind == 8:
        return struct.pack('<H', len(item)) + b''.join(struct.pack('<H', ord(c)) for c in item)
    if kind == 9:
        return struct.pack('<II', fixed(item[0]), fixed(item[1]))
    return b''


def layer(fields):
    out = string(fields['name'])
    out += struct.pack('<BBHHhh', fields.get('behavior', 0), fields.get('group', 0), fields['width'], fields['height'],
                       fields.get('relative', 256), fields.get('constant', 0))
    infos = fields.get('scroll_infos', [])
    out += struct.pack('<H', fields.get('scroll_count', len(infos)))
    for relative, constant, deforms in infos:
        out += struct.pack('<hhBB', relative, constant, deforms, 0)
    out += block(fields.get('scroll_indexes', b''), fields.get('scroll_size'), fields.get('scroll_block'))
    tiles = b''.join(struct.pack('<I', word & 0xFFFFFFFF) for word in fields.get('tiles', []))
    out += block(tiles, fields.get('tile_size'), fields.get('tile_block'))
    return out


def entity(fields):
    out = NO_CLASS if fields['class'] is None else digest(fields['class'])
    properties = fields.get('properties', [])
    out += struct.pack('<IIBB', fixed(fields['x']), fixed(fields['y']), fields.get('filter', 0), len(properties))
    for name, kind, item in properties:
        out += digest(name) + bytes([kind]) + value(kind, item)
    return out


def write(scene):
    major, minor, patch = scene.get('version', (0, 1, 0))
    out = b'QSCN' + bytes([major, minor, patch, 0]) + struct.pack('<II', 0, 0)
    if patch != 0:
        out += b'\0'
    out += b'\0'
    layers = scene.get('layers', [])
    out += bytes([scene.get('layer_count', len(layers))])
    out += b''.join(layer(fields) for fields in layers)
    classes = scene.get('classes', [])
    out += struct.pack('<H', scene.get('class_count', len(classes)))
    for name, properties in classes:
        out += string(name) + bytes([len(properties)])
        for property_name, kind in properties:
            out += string(property_name) + bytes([kind])
    entities = scene.get('entities', [])
    out += struct.pack('<H', scene.get('entity_count', len(entities)))
    out += b''.join(entity(fields) for fields in entities)
    return out

"""Decodes a Tiled map the way Tiled writes it, with Python's xml, base64,
zlib and struct, and prints what a reader of it must find, one record per
line, fields parted by tabs:

  MAP      tilewidth tileheight
  TILESET  firstgid image(path from the map's folder) imagewidth imageheight
           tilewidth tileheight margin spacing columns tilecount trans
  ANIM     firstgid tileid frame tileids (comma-separated) durations (ms)
  LAYER    name width height visible opacity(or -) cells (comma-separated gids)
  OBJECT   id name x y width height rotation gid (each - when absent)
  PROP     owner(map, layer name, or object id) name type value
"""
import base64
import os
import struct
import sys
import xml.etree.ElementTree as ET
import zlib


def image_size(path):
    with open(path, 'rb') as f:
        head = f.read(24)
    return struct.unpack('>II', head[16:24])


def opt(element, name):
    value = element.get(name)
    return '-' if value is None else value


def tileset(element, map_dir, out):
    firstgid = element.get('firstgid')
    base = map_dir
    if element.get('source'):
        path = os.path.normpath(os.path.join(map_dir, element.get('source')))
        element = ET.parse(path).getroot()
        base = os.path.dirname(path)
    image = element.find('image')
    source = os.path.normpath(os.path.join(base, image.get('source')))
    width, height = image_size(source)
    tile_width, tile_height = int(element.get('tilewidth')), int(element.get('tileheight'))
    margin, spacing = int(element.get('margin', '0')), int(element.get('spacing', '0'))
    # Older files leave out the grid; Tiled derives it from the image.
    columns = int(element.get('columns', (width - 2 * margin + spacing) // (tile_width + spacing)))
    rows = (height - 2 * margin + spacing) // (tile_height + spacing)
    count = int(element.get('tilecount', columns * rows))
    out.append(['TILESET', firstgid, os.path.relpath(source, map_dir), width, height, tile_width, tile_height, margin,
                spacing, columns, count, opt(image, 'trans')])
    for tile in element.findall('tile'):
        animation = tile.find('animation')
        if animation is None:
            continue
        frames = animation.findall('frame')
        out.append(['ANIM', firstgid, tile.get('id'), ','.join(f.get('tileid') for f in frames),
                    ','.join(f.get('duration') for f in frames)])


def layer(element, out):
    data = element.find('data')
    raw = base64.b64decode(data.text.strip())
    if data.get('compression') == 'zlib':
        raw = zlib.decompress(raw)
    cells = struct.unpack('<%dI' % (len(raw) // 4), raw)
    out.append(['LAYER', element.get('name'), element.get('width'), element.get('height'),
                element.get('visible', '1'), opt(element, 'opacity'), ','.join(str(c) for c in cells)])
    properties(element, element.get('name'), out)


def properties(element, owner, out):
    block = element.find('properties')
    if block is None:
        return
    for item in block.findall('property'):
        value = item.get('value')
        if value is None:
            value = item.text or ''
        out.append(['PROP', owner, item.get('name'), item.get('type', 'string'), value])


def objects(group, out):
    for item in group:
        if item.tag != 'object':
            continue
        out.append(['OBJECT', opt(item, 'id'), item.get('name', ''), opt(item, 'x'), opt(item, 'y'),
                    opt(item, 'width'), opt(item, 'height'), opt(item, 'rotation'), opt(item, 'gid')])
        properties(item, item.get('id'), out)


def walk(element, out, map_dir):
    for child in element:
        if child.tag == 'tileset':
            tileset(child, map_dir, out)
        elif child.tag == 'layer':
            layer(child, out)
        elif child.tag == 'objectgroup':
            objects(child, out)
        elif child.tag == 'group':
            walk(child, out, map_dir)


def dump(path):
    root = ET.parse(path).getroot()
    out = [['MAP', root.get('tilewidth'), root.get('tileheight')]]
    properties(root, 'map', out)
    walk(root, out, os.path.dirname(path))
    sys.stdout.write(''.join('\t'.join(str(f) for f in line) + '\n' for line in out))

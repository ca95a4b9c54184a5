#!/usr/bin/env python3
"""Writes a starting corpus for the text natives: JSON by Python's json, XML
by xml.etree and the demo's configuration files, and String.Format
directives. Each seed is the selector byte (1 JSON, 2 XML, 0 Format) and
the text.
  make_seeds.py CORPUS_DIR
"""
import json
import os
import sys
from xml.etree import ElementTree

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
JSON, XML, FORMAT = 1, 2, 0


def xml_tree():
    root = ElementTree.Element("root", {"id": "1", "name": "n"})
    for i in range(3):
        ElementTree.SubElement(root, "item", {"k": str(i)}).text = "text %d" % i
    ElementTree.SubElement(root, "empty")
    return b'<?xml version="1.0"?>\n' + ElementTree.tostring(root)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "textnatives-corpus"
    os.makedirs(out, exist_ok=True)
    resources = os.path.join(ROOT, "demo", "Resources")
    seeds = {
        "json-object": (JSON, json.dumps({"a": [1, 2.5, -3e10, True, None, "x\u00e9\n"], "b": {"c": {}}}).encode()),
        "json-array": (JSON, json.dumps([[[]], "", 0, {"k": "v"}], indent=2).encode()),
        "xml-tree": (XML, xml_tree()),
        "xml-gameconfig": (XML, open(os.path.join(resources, "GameConfig.xml"), "rb").read()),
        "xml-sceneconfig": (XML, open(os.path.join(resources, "Game", "SceneConfig.xml"), "rb").read()),
        "format": (FORMAT, b"%s %d %5.2f %-8s %+x %*d %.*f %c %o %X %b %B %F %%"),
        "format-flags": (FORMAT, b"%#010x %08.3f % d %-+5d %.-3f"),
    }
    for name, (selector, text) in seeds.items():
        with open(os.path.join(out, name), "wb") as seed:
            seed.write(bytes([selector]) + text)
    print("%d seeds in %s" % (len(seeds), out))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks that every include in src/ follows the engine's layers.

    scripts/check-layers.py [--count] [SRC_DIR]

A file may include headers of its own layer and of the layers below it. The
renderers in render/gl, render/sdl2 and render/software are private to the
render layer: only their own folder reaches into them. Each include against
these rules is named with its file and line, and the exit status is 1; the
edges the engine's design needs are listed in ALLOWED with their reasons.
--count prints the number of offending includes for each edge instead
(directory of the including file -> directory of the header) and exits 0.

The table below is the one the README's layout section describes; keep the
two the same.
"""

import os
import re
import sys

# Bottom to top. A folder not listed takes the layer of its nearest listed
# parent (core/io is core).
LAYERS = [
    ("platform", "The operating system; the only user of POSIX."),
    ("core", "Log, memory, clock, strings, streams, hashes, text, math, input, the host interface."),
    ("media", "Images, models, sounds, the mixer and music: what the renderers draw and play."),
    ("render", "The Graphics front end, views, sprites, tile layers and tilesets and, private to it, the renderers in gl/, sdl2/, software/."),
    ("script", "Values, compiler, bytecode, interpreter, collector, script manager, natives' argument API."),
    ("scene", "Scene, entities, layers, tile collision, scene-file readers."),
    ("stdlib", "The script library's native classes."),
    ("app", "The host: start-up, settings, main loop, shutdown."),
]

# Folders that only their own folder may include from.
PRIVATE = ["render/gl", "render/sdl2", "render/software"]

# (including file, included header) -> why the design needs the edge.
ALLOWED = {
    ("render/Graphics.cpp", "render/gl/GLRenderer.h"): "the front end selects its renderer",
    ("render/Graphics.cpp", "render/sdl2/SDL2Renderer.h"): "the front end selects its renderer",
    ("render/Graphics.cpp", "render/software/SoftwareRenderer.h"): "the front end selects its renderer",
    # The interpreter and collector work on entities as script objects.
    ("script/GarbageCollector.cpp", "scene/ResourceType.h"): "the collector marks scene resources",
    ("script/GarbageCollector.cpp", "scene/Scene.h"): "the collector marks the scene's entities",
    ("script/GarbageCollector.cpp", "scene/ScriptEntity.h"): "the collector marks entities",
    ("script/MethodClasses.cpp", "scene/ResourceType.h"): "the script manager binds resource classes",
    ("script/MethodClasses.cpp", "scene/Scene.h"): "the script manager binds scene classes",
    ("script/ScriptManager.cpp", "scene/ObjectList.h"): "the script manager binds scripts to entity lists",
    ("script/ScriptManager.cpp", "scene/ScriptEntity.h"): "the script manager binds scripts to entities",
    ("script/ScriptManagerValues.cpp", "scene/Scene.h"): "the script manager binds scene values",
    # One call up is made through a declaration, not an include, so no entry
    # shows it: ScriptManager::LinkStandardLibrary calls StandardLibrary::Link,
    # declared in script/StandardLibrary.h beside the natives' argument API and
    # defined with the native classes it registers in stdlib.
    ("script/VMThreadOps.cpp", "scene/ObjectList.h"): "the interpreter's entity instructions",
    ("script/VMThreadOps.cpp", "scene/ObjectRegistry.h"): "the interpreter's entity instructions",
    ("script/VMThreadOps.cpp", "scene/Scene.h"): "the interpreter's entity instructions",
    ("script/VMThreadOps.cpp", "scene/ScriptEntity.h"): "the interpreter's entity instructions",
    # The script face of the host and of the software renderer.
    ("stdlib/ApplicationNatives.cpp", "app/Application.h"): "the Application natives are the host's script face",
    ("stdlib/AudioNatives.cpp", "app/Application.h"): "the volume natives read and set the host's volumes",
    ("stdlib/SettingsNatives.cpp", "app/Application.h"): "the Settings natives load and save the host's settings",
    ("stdlib/DrawNatives.cpp", "render/software/SoftwareRenderer.h"): "natives call the software renderer directly",
    ("stdlib/DrawStateNatives.cpp", "render/software/SoftwareRenderer.h"): "natives call the software renderer directly",
    ("stdlib/SceneScrollNatives.cpp", "render/software/SoftwareRenderer.h"): "natives call the software renderer directly",
    ("stdlib/SpriteNatives.cpp", "render/software/SoftwareRenderer.h"): "natives call the software renderer directly",
}

# Includes against the layers that are still to be moved below their
# includer. Each entry is debt: shrink this list, never grow it.
TO_MOVE = set()

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".inl")


def folder_of(path):
    """The folder of a path relative to src/, '' for src/ itself."""
    return os.path.dirname(path)


def layer_of(folder):
    """The layer index of a folder, or None for src/ itself (the prelude)."""
    names = [name for name, _ in LAYERS]
    parts = folder.split("/") if folder else []
    while parts:
        if "/".join(parts) in names:
            return names.index("/".join(parts))
        parts.pop()
    return None


def private_owner(folder):
    for private in PRIVATE:
        if folder == private or folder.startswith(private + "/"):
            return private
    return None


def offends(source, header):
    """Why including header from source breaks the layers, or None."""
    source_folder, header_folder = folder_of(source), folder_of(header)
    owner = private_owner(header_folder)
    if owner and private_owner(source_folder) != owner:
        return "%s is private to its renderer" % owner
    source_layer, header_layer = layer_of(source_folder), layer_of(header_folder)
    if header_layer is None:
        return None
    if source_layer is None or header_layer > source_layer:
        return "%s is above %s" % (LAYERS[header_layer][0], LAYERS[source_layer][0] if source_layer is not None else "src")
    return None


def scan(src_dir):
    """Yields (source, line number, header, reason) for each offending include."""
    for root, dirs, files in os.walk(src_dir):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            source = os.path.relpath(path, src_dir).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    if not os.path.exists(os.path.join(src_dir, header)):
                        continue  # a system or generated header
                    reason = offends(source, header)
                    if reason:
                        yield source, number, header, reason


def main(argv):
    count = "--count" in argv
    args = [a for a in argv if a != "--count"]
    own_src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    src_dir = args[0] if args else own_src
    found = list(scan(src_dir))
    if count:
        edges = {}
        for source, _, header, _ in found:
            edge = "%s -> %s" % (folder_of(source), folder_of(header))
            edges[edge] = edges.get(edge, 0) + 1
        for edge in sorted(edges):
            print("%4d  %s" % (edges[edge], edge))
        print("%4d  in all" % len(found))
        return 0
    failed = 0
    for source, number, header, reason in found:
        if (source, header) in ALLOWED or (source, header) in TO_MOVE:
            continue
        print("src/%s:%d: includes %s: %s" % (source, number, header, reason))
        failed += 1
    # A moved include leaves the debt list, so that it cannot come back. The
    # list is this tree's: another tree (the check's test) is not held to it.
    still = {(source, header) for source, _, header, _ in found}
    own = os.path.realpath(src_dir) == os.path.realpath(own_src)
    for source, header in sorted(TO_MOVE - still if own else ()):
        print("src/%s: no longer includes %s: take it off TO_MOVE" % (source, header))
        failed += 1
    if failed:
        print("%d include(s) against the layers (see scripts/check-layers.py)" % failed)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

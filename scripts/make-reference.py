#!/usr/bin/python3
"""Writes the script library reference (docs/reference/*.md) and checks it.

    scripts/make-reference.py [--check] (--libdump TOOL | --dump FILE)
                              [--sources DIR] [--pages DIR]

The engine's tables are the truth: `quern-libdump` (built in
BUILD/tools/quern-libdump/) links the library as the engine does and lists
every class, native, constant and linked variable it registers, with the
argument counts each native accepts and the types its argument getters
want. The
descriptions are written by hand, one source file per class in
docs/reference/src/ (README.txt holds the index page's text). This script
merges the two and writes one page per class and the index README.md.

A source file reads:

    # CLASS                      the class (RSDK.Math for a namespace member)
    What the class is for ...    its introduction, Markdown
    ### TITLE                    starts a section of the page's natives
    ## NAME(a: Integer, b: Decimal, [c: String]) -> RESULT
    - a: what the argument means     one line for each argument
    - b: ...                         (or "- a, b: ..." for several)
    - returns: what the result is    optional
    What the native does, Markdown, up to the next "##".
    ## constants TITLE           a group of constants:
    - NAME = VALUE: meaning      the value as the engine registers it
    ## variables TITLE           a group of linked variables:
    - NAME: Integer: meaning

Arguments in brackets are optional, those of one bracket pair given all
together, and each pair only when those before it are ("[c], [d]" takes
c, or c and d); "name: Type..." takes any number more. Several "##" lines of
one name in a row are the native's alternative forms. Types are Integer,
Decimal, Boolean, String, Array, Map, Instance, Function, Stream, Bound
Method, any and null, joined by " or ".

With --check it writes nothing: it lists every disagreement between the
sources and the tables (a native or constant registered but not documented
or the other way round, documented arguments that the native does not
accept in that number or reads as another type, a constant's value, a
missing description) and every page that differs from what it would write, and
exits with status 1 if there is any.
"""
import argparse
import os
import re
import struct
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = os.path.join(ROOT, "docs", "reference", "src")
PAGES = os.path.join(ROOT, "docs", "reference")
STDLIB = os.path.join(ROOT, "src", "stdlib")
INDEX_SOURCE = "README.txt"

# The types the argument getters name, and the documented types that take them.
GETTER_TYPES = {
    "Integer": {"Integer", "Boolean"},
    "Decimal": {"Decimal"},
    "Number": {"Integer", "Decimal"},
    "String": {"String"},
    "Array": {"Array"},
    "Map": {"Map"},
    "Instance": {"Instance"},
    "Function": {"Function"},
    "Stream": {"Stream"},
    "Bound Method": {"Bound Method"},
}
ARGUMENT_TYPES = set().union(*GETTER_TYPES.values()) | {"any", "null"}


class Problems:
    def __init__(self):
        self.lines = []

    def add(self, where, text):
        self.lines.append("%s: %s" % (where, text))


# ---- the engine's tables ---------------------------------------------------------------------


def murmur(text, seed=0xDEADBEEF):
    """The engine's name hash (MurmurHash2, 32-bit)."""
    data = text.encode()
    m = 0x5BD1E995
    h = (seed ^ len(data)) & 0xFFFFFFFF
    whole = len(data) - len(data) % 4
    for i in range(0, whole, 4):
        k = int.from_bytes(data[i:i + 4], "little") * m & 0xFFFFFFFF
        k ^= k >> 24
        k = k * m & 0xFFFFFFFF
        h = (h * m & 0xFFFFFFFF) ^ k
    tail = data[whole:]
    if len(tail) == 3:
        h ^= tail[2] << 16
    if len(tail) >= 2:
        h ^= tail[1] << 8
    if tail:
        h ^= tail[0]
        h = h * m & 0xFFFFFFFF
    h ^= h >> 13
    h = h * m & 0xFFFFFFFF
    h ^= h >> 15
    return h


# Counts up to this many are listed one by one in the dump, as quern-libdump
# tries them; "N-" there means N and every count above.
MOST_TRIED = 24


class Counts:
    """A set of argument counts: those up to MOST_TRIED, and whether every
    count above is in it too."""

    def __init__(self, listed=(), beyond=False, limit=MOST_TRIED):
        self.listed = set(n for n in listed if n <= limit)
        self.beyond = beyond
        self.limit = limit

    @staticmethod
    def parse(text):
        counts = Counts()
        for part in text.split(",") if text != "none" else []:
            low, dash, high = part.partition("-")
            if dash and not high:
                counts.listed |= set(range(int(low), MOST_TRIED + 1))
                counts.beyond = True
            else:
                counts.listed |= set(range(int(low), int(high or low) + 1))
        counts.listed = set(n for n in counts.listed if n <= MOST_TRIED)
        return counts

    def __eq__(self, other):
        return self.listed == other.listed and self.beyond == other.beyond

    def describe(self):
        ranges = []
        for n in sorted(self.listed):
            if ranges and ranges[-1][1] == n - 1:
                ranges[-1][1] = n
            else:
                ranges.append([n, n])
        words = []
        for low, high in ranges:
            if high == self.limit and self.beyond:
                words.append("at least %d" % low)
            elif low == high:
                words.append("%d" % low)
            else:
                words.append("%d %s %d" % (low, "or" if high == low + 1 else "to", high))
        if not words:
            return "no count"
        if len(words) == 1 and words[0].isdigit():
            return "exactly " + words[0]
        return words[0] if len(words) == 1 else ", ".join(words[:-1]) + " or " + words[-1]


class Native:
    def __init__(self, fields):
        self.klass, hash_text, counts, types = fields[1:5]
        self.hash = int(hash_text, 16)
        self.counts = Counts.parse(counts)
        self.types = {}
        if types != "-":
            for pair in types.split(","):
                number, name = pair.split(":", 1)
                self.types[int(number)] = name


class Tables:
    """What quern-libdump lists."""

    def __init__(self, text):
        self.classes = []
        self.natives = {}
        self.constants = {}
        self.variables = {}
        self.namespaces = []
        self.strays = []
        for line in text.splitlines():
            fields = line.split("\t")
            kind = fields[0]
            if kind == "class":
                self.classes.append(fields[1])
                self.natives[fields[1]] = {}
                if murmur(fields[1].split(".")[-1]) != int(fields[2], 16):
                    raise SystemExit("the name hash here differs from the engine's: %s" % line)
            elif kind == "native":
                native = Native(fields)
                self.natives[native.klass][native.hash] = native
            elif kind == "constant":
                value = int(fields[3]) if fields[2] == "Integer" else float(fields[3])
                self.constants[int(fields[1], 16)] = (fields[2], value)
            elif kind == "variable":
                self.variables[int(fields[1], 16)] = fields[2]
            elif kind == "namespace":
                self.namespaces.append(fields[1])
            elif kind == "other":
                self.strays.append(fields[1:])
            elif line:
                raise SystemExit("unknown line from quern-libdump: %s" % line)
        if not self.classes:
            raise SystemExit("quern-libdump listed no class")


def read_tables(args):
    if args.dump:
        with open(args.dump) as f:
            return Tables(f.read())
    done = subprocess.run([args.libdump], stdout=subprocess.PIPE, universal_newlines=True)
    if done.returncode != 0:
        raise SystemExit("%s failed with status %d" % (args.libdump, done.returncode))
    return Tables(done.stdout)


def names_in_engine_sources():
    """Hash to name for every string literal of the library's sources: names
    for what the tables hold but the reference does not mention."""
    names = {}
    for entry in sorted(os.listdir(STDLIB)):
        if entry.endswith(".cpp"):
            with open(os.path.join(STDLIB, entry)) as f:
                for literal in re.findall(r'"([A-Za-z_][A-Za-z0-9_]*)"', f.read()):
                    names.setdefault(murmur(literal), literal)
    return names


# ---- the hand-written sources ----------------------------------------------------------------


class Argument:
    def __init__(self, name, type_text, group, repeated):
        self.name = name
        self.type = type_text
        # 0 for a required argument, else the number of its bracket pair:
        # the arguments of one pair are given all together or not at all.
        self.group = group
        self.optional = group > 0
        self.repeated = repeated
        self.meaning = None

    def type_names(self):
        return set(self.type.split(" or "))


class Entry:
    """One documented native, with one or more forms (argument lists)."""

    def __init__(self, name, arguments, result):
        self.name = name
        self.forms = [arguments]
        self.result = result
        self.section = None
        self.text = []
        self.result_meaning = None

    def arguments(self):
        """Every argument of every form, each name once."""
        seen = {}
        for form in self.forms:
            for argument in form:
                seen.setdefault(argument.name, argument)
        return list(seen.values())

    def counts(self, limit=MOST_TRIED):
        listed = set()
        beyond = False
        for form in self.forms:
            count = sum(1 for a in form if a.group == 0 and not a.repeated)
            listed.add(count)
            groups = sorted(set(a.group for a in form if a.group > 0))
            for group in groups:
                count += sum(1 for a in form if a.group == group)
                listed.add(count)
            if any(a.repeated for a in form):
                listed |= set(range(count, limit + 1))
                beyond = True
        return Counts(listed, beyond, limit)

    def form_for(self, count):
        for form in self.forms:
            if Entry.form_counts(form, count):
                return form
        return self.forms[-1]

    @staticmethod
    def form_counts(form, count):
        entry = Entry("", form, "")
        return count in entry.counts().listed


class Group:
    """A group of constants or of linked variables."""

    def __init__(self, kind, title):
        self.kind = kind
        self.title = title
        self.text = []
        self.items = []


class ClassSource:
    def __init__(self, path):
        self.path = path
        self.name = None
        self.intro = []
        self.entries = []
        self.groups = []


SIGNATURE = re.compile(r"^## ([A-Za-z_][A-Za-z0-9_]*)\((.*)\)\s*->\s*(.+)$")
PARAMETER = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*)\s*:\s*([A-Za-z][A-Za-z ]*?)(\.\.\.)?$")
CONSTANT = re.compile(r"^- ([A-Za-z_][A-Za-z0-9_]*) = (-?[0-9][0-9.]*)(?::\s*(.*))?$")
VARIABLE = re.compile(r"^- ([A-Za-z_][A-Za-z0-9_]*): (Integer|Decimal): (.+)$")
MEANING = re.compile(r"^- ([A-Za-z_][A-Za-z0-9_]*(?:, [A-Za-z_][A-Za-z0-9_]*)*): (.+)$")


def parse_arguments(text, where, problems):
    arguments = []
    group = 0
    groups = 0
    for part in [p.strip() for p in text.split(",")] if text.strip() else []:
        if part.startswith("["):
            groups += 1
            group = groups
            part = part[1:].strip()
        closes = part.endswith("]")
        part = part.rstrip("]").strip()
        match = PARAMETER.match(part)
        if not match:
            problems.add(where, "cannot read the argument \"%s\"" % part)
            continue
        argument = Argument(match.group(1), match.group(2).strip(), group, bool(match.group(3)))
        if not argument.type_names() <= ARGUMENT_TYPES:
            problems.add(where, "argument %s has the unknown type \"%s\"" % (argument.name, argument.type))
        arguments.append(argument)
        if closes:
            group = 0
    return arguments


def parse_source(path, problems):
    source = ClassSource(path)
    current = None
    section = None
    with open(path) as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        where = "%s:%d" % (os.path.relpath(path, ROOT), number)
        if number == 1:
            if not line.startswith("# "):
                problems.add(where, "the first line must be \"# CLASS\"")
            source.name = line[2:].strip()
            continue
        if line.startswith("### "):
            section = line[4:].strip()
            current = None
            continue
        if line.startswith("## constants ") or line.startswith("## variables "):
            kind, title = line[3:].split(" ", 1)
            current = Group(kind, title.strip())
            source.groups.append(current)
            continue
        if line.startswith("## "):
            match = SIGNATURE.match(line)
            if not match:
                problems.add(where, "cannot read the native \"%s\"" % line[3:])
                current = None
                continue
            arguments = parse_arguments(match.group(2), where, problems)
            if isinstance(current, Entry) and current.name == match.group(1) and not current.text:
                current.forms.append(arguments)
                continue
            current = Entry(match.group(1), arguments, match.group(3).strip())
            current.section = section
            source.entries.append(current)
            continue
        if current is None:
            source.intro.append(line)
        elif isinstance(current, Group):
            read_group_line(current, line, where, problems)
        else:
            read_entry_line(current, line, where, problems)
    return source


def read_group_line(group, line, where, problems):
    if group.kind == "constants":
        match = CONSTANT.match(line)
        if match:
            group.items.append((match.group(1), match.group(2), match.group(3) or "", where))
            return
    else:
        match = VARIABLE.match(line)
        if match:
            group.items.append((match.group(1), match.group(2), match.group(3), where))
            return
    if line.startswith("- "):
        problems.add(where, "cannot read the %s line \"%s\"" % (group.kind[:-1], line))
    else:
        group.text.append(line)


def read_entry_line(entry, line, where, problems):
    match = MEANING.match(line)
    if match and not any(l.strip() for l in entry.text):
        names = match.group(1).split(", ")
        if names == ["returns"]:
            entry.result_meaning = match.group(2)
            return
        known = {a.name: a for a in entry.arguments()}
        if all(n in known for n in names):
            for n in names:
                known[n].meaning = match.group(2)
        else:
            problems.add(where, "%s is not an argument of %s" % (match.group(1), entry.name))
        return
    entry.text.append(line)


def read_sources(directory, problems):
    sources = []
    for entry in sorted(os.listdir(directory)):
        if entry.endswith(".txt") and entry != INDEX_SOURCE:
            sources.append(parse_source(os.path.join(directory, entry), problems))
    return sources


# ---- checks -----------------------------------------------------------------------------------


def check_entry(klass, entry, native, problems):
    where = "%s.%s" % (klass, entry.name)
    if not "".join(entry.text).strip():
        problems.add(where, "no description")
    for argument in entry.arguments():
        if not argument.meaning:
            problems.add(where, "argument %s has no meaning" % argument.name)
    if not counts_agree(native.counts, entry.counts()):
        problems.add(where, "argument counts: the engine accepts %s, the reference documents %s"
                     % (native.counts.describe(), entry.counts().describe()))
    most = max(native.counts.listed) if native.counts.listed else 0
    form = entry.form_for(most)
    for number, wanted in sorted(native.types.items()):
        argument = argument_at(form, number)
        if argument is None:
            problems.add(where, "the engine reads argument %d as %s; the reference documents %d"
                         % (number, wanted, len(form)))
        elif not argument.type_names() & GETTER_TYPES.get(wanted, {wanted}):
            problems.add(where, "the engine reads argument %d (%s) as %s; the reference says %s"
                         % (number, argument.name, wanted, argument.type))


def counts_agree(engine, documented):
    """Whether the documented counts are the engine's. A native that takes
    any count from a minimum on may be documented with the forms it reads,
    and any native may ignore the arguments after its last."""
    if not documented.listed:
        return False
    least = min(engine.listed) if engine.listed else None
    if engine.beyond and engine.listed == set(range(least, MOST_TRIED + 1)):
        return min(documented.listed) == least
    if documented.beyond:
        return engine == documented
    last = max(documented.listed)
    if set(n for n in engine.listed if n <= last) != documented.listed:
        return False
    above = set(n for n in engine.listed if n > last)
    return (not above and not engine.beyond) or (above == set(range(last + 1, MOST_TRIED + 1)) and engine.beyond)


def argument_at(arguments, number):
    if number <= len(arguments):
        return arguments[number - 1]
    if arguments and arguments[-1].repeated:
        return arguments[-1]
    return None


def check_natives(sources, tables, hints, problems):
    documented = {}
    for source in sources:
        if source.name not in tables.natives:
            problems.add(source.name, "documented but not registered as a class")
            continue
        natives = tables.natives[source.name]
        for entry in source.entries:
            key = murmur(entry.name)
            where = "%s.%s" % (source.name, entry.name)
            if key in documented.setdefault(source.name, set()):
                problems.add(where, "documented twice")
            documented[source.name].add(key)
            if key not in natives:
                problems.add(where, "documented but not registered")
                continue
            check_entry(source.name, entry, natives[key], problems)
    for klass in tables.classes:
        if klass not in documented and not any(s.name == klass for s in sources):
            problems.add(klass, "a registered class with no source file (docs/reference/src/%s.txt)" % klass)
            continue
        for key, native in tables.natives[klass].items():
            if key not in documented.get(klass, set()):
                name = hints.get(key, "(name hash %08X)" % key)
                problems.add("%s.%s" % (klass, name), "registered but not documented (argument counts: %s)"
                             % native.counts.describe())


def check_constants(sources, tables, hints, problems):
    seen = set()
    for source in sources:
        for group in source.groups:
            for name, value, _, where in group.items:
                key = murmur(name)
                if key in seen:
                    problems.add(where, "%s is documented twice" % name)
                seen.add(key)
                if group.kind == "constants":
                    check_constant(name, value, tables.constants.get(key), where, problems)
                elif key not in tables.variables:
                    problems.add(where, "%s is documented but not a linked variable" % name)
                elif tables.variables[key] != value:
                    problems.add(where, "%s is linked to %s; the reference says %s"
                                 % (name, tables.variables[key].lower(), value.lower()))
    for key, (kind, value) in tables.constants.items():
        if key not in seen:
            problems.add(hints.get(key, "(name hash %08X)" % key),
                         "a constant (%s %s) registered but not documented" % (kind.lower(), value))
    for key, kind in tables.variables.items():
        if key not in seen:
            problems.add(hints.get(key, "(name hash %08X)" % key),
                         "a linked %s variable registered but not documented" % kind.lower())


def check_constant(name, text, registered, where, problems):
    if registered is None:
        problems.add(where, "%s is documented but not registered" % name)
        return
    kind, value = registered
    if kind == "Decimal":
        same = re.match(r"^-?[0-9]+(\.[0-9]+)?$", text) and as_float32(float(text)) == as_float32(value)
    else:
        same = re.match(r"^-?[0-9]+$", text) and int(text) == value
    if not same:
        problems.add(where, "%s is %s; the reference says %s" % (name, value, text))


def as_float32(value):
    """The value as the engine holds a decimal, a 32-bit float."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def check_strays(tables, sources, problems):
    for table, key, kind in tables.strays:
        problems.add(table, "holds a %s under name hash %s, which no library name explains" % (kind, key))
    for namespace in tables.namespaces:
        if not any(s.name.startswith(namespace + ".") for s in sources):
            problems.add(namespace, "a registered namespace with no class documented in it")


# ---- pages ------------------------------------------------------------------------------------


def anchor(heading):
    """The anchor Markdown viewers give a heading."""
    return re.sub(r"[^a-z0-9_ -]", "", heading.lower()).replace(" ", "-")


def first_sentence(lines):
    text = " ".join(l.strip() for l in lines if l.strip())
    match = re.match(r"(.+?[.!?])(\s|$)", text)
    return match.group(1) if match else text


def call_form(name, form):
    """The call as "Name(a, b[, c, d[, e]])": each bracket pair may be left
    out with everything after it."""
    text = ""
    group = 0
    opened = 0
    for argument in form:
        shown = argument.name + ("..." if argument.repeated else "")
        separator = ", " if text else ""
        if argument.group != group and argument.group:
            separator = "[" + separator
            opened += 1
        group = argument.group
        text += separator + shown
    return "%s(%s%s)" % (name, text, "]" * opened)


def plural(count, word):
    return "%d %s%s" % (count, word, "" if count == 1 else "s")


def count_text(native, entry):
    if len(native.counts.listed) == 1 and not native.counts.beyond:
        count = min(native.counts.listed)
        return "Takes no arguments." if count == 0 else "Takes exactly %s." % plural(count, "argument")
    # The forms as documented, however many arguments they reach.
    most = max(len(form) for form in entry.forms)
    documented = entry.counts(max(most, 1))
    if documented.beyond:
        least = min(documented.listed)
        return "Takes any number of arguments." if least == 0 else "Takes at least %s." % plural(least, "argument")
    words = documented.describe().replace("exactly ", "")
    text = "Takes %s" % (plural(int(words), "argument") if words.isdigit() else words + " arguments")
    last = max(documented.listed)
    if native.counts.beyond or any(n > last for n in native.counts.listed):
        text += "; more are ignored" if last > 0 else "; any given are ignored"
    return text + "."


def native_block(klass, entry, native):
    out = ["### %s.%s" % (klass, entry.name), "", "```"]
    for form in entry.forms:
        out.append("%s -> %s" % (call_form("%s.%s" % (klass, entry.name), form), entry.result))
    out += ["```", ""]
    arguments = entry.arguments()
    if arguments:
        out += ["| Argument | Type | Meaning |", "|---|---|---|"]
        for argument in arguments:
            kind = argument.type
            if argument.repeated:
                kind += ", any number"
            elif argument.optional:
                kind += ", optional"
            out.append("| `%s` | %s | %s |" % (argument.name, kind, argument.meaning))
        out.append("")
    out += ["*%s*" % count_text(native, entry), ""]
    if entry.result_meaning:
        out += ["Returns %s." % entry.result_meaning.rstrip("."), ""]
    out += trim(entry.text)
    out.append("")
    return out


def trim(lines):
    while lines and not lines[0].strip():
        lines = lines[1:]
    while lines and not lines[-1].strip():
        lines = lines[:-1]
    return lines


def group_block(group, tables):
    out = ["### %s" % group.title, ""]
    out += trim(group.text)
    if trim(group.text):
        out.append("")
    if group.kind == "constants":
        out += ["| Name | Value | Meaning |", "|---|---|---|"]
        for name, value, meaning, _ in group.items:
            out.append("| `%s` | %s | %s |" % (name, value, meaning))
    else:
        out += ["| Name | Type | Meaning |", "|---|---|---|"]
        for name, kind, meaning, _ in group.items:
            out.append("| `%s` | %s | %s |" % (name, kind, meaning))
    out.append("")
    return out


def class_page(source, tables):
    natives = tables.natives.get(source.name, {})
    out = ["# %s" % source.name, ""] + trim(source.intro) + [""]
    if source.entries:
        out += ["| Native | Summary |", "|---|---|"]
        for entry in source.entries:
            heading = "%s.%s" % (source.name, entry.name)
            out.append("| [`%s`](#%s) | %s |" % (entry.name, anchor(heading), first_sentence(entry.text)))
        out.append("")
    section = None
    for index, entry in enumerate(source.entries):
        if index == 0 or entry.section != section:
            section = entry.section
            out += ["## %s" % (section or "Natives"), ""]
        native = natives.get(murmur(entry.name))
        if native:
            out += native_block(source.name, entry, native)
    constants = [g for g in source.groups if g.kind == "constants"]
    variables = [g for g in source.groups if g.kind == "variables"]
    if constants:
        out += ["## Constants", ""]
        for group in constants:
            out += group_block(group, tables)
    if variables:
        out += ["## Linked variables", "",
                "Globals that read and write an engine variable directly.", ""]
        for group in variables:
            out += group_block(group, tables)
    return "\n".join(trim(out)) + "\n"


def index_page(directory, sources):
    with open(os.path.join(directory, INDEX_SOURCE)) as f:
        out = trim(f.read().splitlines()) + [""]
    out += ["## Classes", "", "| Class | Natives | About |", "|---|---|---|"]
    for source in sorted(sources, key=lambda s: s.name.lower()):
        out.append("| [%s](%s.md) | %d | %s |" % (source.name, source.name, len(source.entries),
                                                 first_sentence(source.intro)))
    out += ["", "## Constants and linked variables", "",
            "| Group | Page | Names |", "|---|---|---|"]
    for source in sorted(sources, key=lambda s: s.name.lower()):
        for group in source.groups:
            names = [item[0] for item in group.items]
            shown = ", ".join("`%s`" % n for n in names[:3]) + (", ..." if len(names) > 3 else "")
            out.append("| [%s](%s.md#%s) | %s | %s |" % (group.title, source.name, anchor(group.title),
                                                       source.name, shown))
    return "\n".join(out) + "\n"


def pages(directory, sources, tables):
    written = {"README.md": index_page(directory, sources)}
    for source in sources:
        written[source.name + ".md"] = class_page(source, tables)
    return written


# ---- main -------------------------------------------------------------------------------------


def compare_pages(pages_dir, written, problems):
    for name, text in sorted(written.items()):
        path = os.path.join(pages_dir, name)
        old = open(path).read() if os.path.exists(path) else None
        if old != text:
            problems.add(os.path.relpath(path, ROOT) if path.startswith(ROOT) else path,
                         "out of date: run scripts/make-reference.py" if old is not None else "missing")
    for name in sorted(os.listdir(pages_dir)):
        if name.endswith(".md") and name not in written:
            problems.add(name, "a page no source writes")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="check, write nothing")
    tool = parser.add_mutually_exclusive_group(required=True)
    tool.add_argument("--libdump", help="the quern-libdump tool to run")
    tool.add_argument("--dump", help="a file holding quern-libdump's output")
    parser.add_argument("--sources", default=SOURCES)
    parser.add_argument("--pages", default=PAGES)
    args = parser.parse_args()

    problems = Problems()
    tables = read_tables(args)
    sources = read_sources(args.sources, problems)
    hints = names_in_engine_sources()
    check_natives(sources, tables, hints, problems)
    check_constants(sources, tables, hints, problems)
    check_strays(tables, sources, problems)
    written = pages(args.sources, sources, tables)
    if args.check:
        compare_pages(args.pages, written, problems)
    else:
        for name, text in written.items():
            with open(os.path.join(args.pages, name), "w") as f:
                f.write(text)
    for line in problems.lines:
        print(line)
    if problems.lines:
        print("%d problem%s" % (len(problems.lines), "" if len(problems.lines) == 1 else "s"))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

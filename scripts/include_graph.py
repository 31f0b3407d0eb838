#!/usr/bin/env python3
"""Prints the graph of quoted includes between the files of one or more folders, and its circles.

A node is a file's name without its extension, so a header and its source are one node
(bench/ui/panel_registry stands for panel_registry.h and panel_registry.cpp). A circle is a strongly
connected component of two nodes or more: each of its nodes reaches every other one.

With --calls BUILD_DIR the graph of calls is read from the objects of a build: an object that leaves a
symbol undefined which another object of these folders defines calls that object's node. Only code and
data each translation unit defines count (functions inline in a header are already seen as includes);
the symbols Qt's moc defines for a class (its signals, meta-object, vtable) belong to the node whose
header declares the class. Then the circles of calls and the circles of includes and calls together
are printed as well.

With --layers MAP the graph is checked against a map of layers (a Markdown file whose numbered list
names the files of its folder, bottom layer first, each name in backquotes): a file of the map's folder
that includes or calls a file of a higher layer, or a file outside that folder, or that the map does not
list, is a fault; the script then exits with 1. Files outside the map's folder may use it freely.

    scripts/include_graph.py bench/ui
    scripts/include_graph.py --calls build bench bench/ui
    scripts/include_graph.py --layers bench/ui/layers.md --calls build bench/ui bench
"""

import argparse
import os
import re
import subprocess
import sys
from collections import defaultdict

SOURCE_ENDINGS = (".h", ".hpp", ".c", ".cc", ".cpp")
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
CLASS_DECLARATION = re.compile(r"^\s*(?:class|struct)\s+(\w+)\b[^;]*$", re.MULTILINE)
STRONG_DEFINITIONS = set("TDBR")


def node_of(path, root):
    return os.path.splitext(os.path.relpath(path, root))[0]


def source_files(folders):
    """The source files directly inside each folder (not its subfolders: those are folders of their own)."""
    files = []
    for folder in folders:
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if name.endswith(SOURCE_ENDINGS) and os.path.isfile(path):
                files.append(os.path.abspath(path))
    return files


def resolve_include(name, including_file, folders):
    """The file a quoted include names: beside the including file, else below a folder or its parent."""
    places = [os.path.dirname(including_file)]
    for folder in folders:
        places += [folder, os.path.dirname(folder)]
    for place in places:
        candidate = os.path.normpath(os.path.join(place, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def include_graph(files, folders, root):
    known = set(files)
    graph = {node_of(f, root): set() for f in files}
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        for name in QUOTED_INCLUDE.findall(text):
            target = resolve_include(name, path, folders)
            if target in known and node_of(target, root) != node_of(path, root):
                graph[node_of(path, root)].add(node_of(target, root))
    return graph


def nm_symbols(obj):
    """(defined, undefined): the global strong definitions of an object and the names it leaves undefined."""
    listing = subprocess.run(["nm", "-C", obj], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in listing.splitlines():
        if line.startswith(" "):  # "<spaces> U name": no address
            parts = line.strip().split(" ", 1)
            if len(parts) == 2 and parts[0] == "U":
                undefined.add(parts[1])
            continue
        parts = line.split(" ", 2)  # "<address> <kind> <name>"
        if len(parts) == 3 and parts[1] in STRONG_DEFINITIONS:
            defined.add(parts[2])
    return defined, undefined


def source_root(build_dir):
    """The source tree of a CMake build, from its cache, or None when there is none."""
    cache_file = os.path.join(build_dir, "CMakeCache.txt")
    if not os.path.isfile(cache_file):
        return None
    with open(cache_file, encoding="utf-8", errors="replace") as cache:
        for line in cache:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    return None


def object_source(obj, build_dir, sources):
    """The source an object was compiled from, by CMake's naming of objects: <dir>/CMakeFiles/<target>.dir/
    <source path from <dir>>.o, with __ for each .. of the path."""
    relative = os.path.relpath(obj, build_dir)
    if "CMakeFiles/" not in relative:
        return None
    folder, inside = relative.split("CMakeFiles/", 1)
    parts = inside.split("/")[1:]  # after <target>.dir
    if not parts or not parts[-1].endswith(".o"):
        return None
    parts[-1] = parts[-1][:-2]
    path = os.path.join(*[".." if part == "__" else part for part in parts])
    return os.path.normpath(os.path.join(sources, folder, path))


def class_owners(files, root):
    """Class name -> the node of the header that declares it."""
    owners = {}
    for path in files:
        if path.endswith((".h", ".hpp")):
            with open(path, encoding="utf-8", errors="replace") as header:
                for name in CLASS_DECLARATION.findall(header.read()):
                    owners.setdefault(name, node_of(path, root))
    return owners


def owner_of_meta_symbol(symbol, owners):
    for prefix in ("vtable for ", "typeinfo for ", "typeinfo name for ", "non-virtual thunk to "):
        if symbol.startswith(prefix):
            symbol = symbol[len(prefix):]
    return owners.get(symbol.split("::")[0])


def call_graph(files, root, build_dir):
    known = set(files)
    owners = class_owners(files, root)
    definer = {}
    users = defaultdict(set)  # node -> symbols it leaves undefined
    seen_sources = set()
    sources = source_root(build_dir)
    if sources is None:
        sys.exit(f"{build_dir} is not a CMake build folder (no CMakeCache.txt)")
    for folder, _, names in os.walk(build_dir):
        for name in sorted(names):
            if not name.endswith(".o"):
                continue
            obj = os.path.join(folder, name)
            source = object_source(obj, build_dir, sources)
            if source is None:
                continue
            is_moc = source.endswith("mocs_compilation.cpp")
            if not is_moc and (source not in known or source in seen_sources):
                continue
            seen_sources.add(source)
            defined, undefined = nm_symbols(obj)
            if is_moc:
                for symbol in defined:
                    owner = owner_of_meta_symbol(symbol, owners)
                    if owner:
                        definer.setdefault(symbol, owner)
                continue
            node = node_of(source, root)
            for symbol in defined:
                definer.setdefault(symbol, node)
            users[node] |= undefined
    if not users:
        sys.exit(f"no objects of these folders in {build_dir}: build it first")
    graph = {node_of(f, root): set() for f in files}
    for node, symbols in users.items():
        for symbol in symbols:
            target = definer.get(symbol)
            if target and target != node:
                graph[node].add(target)
    return graph


def circles(graph):
    """Strongly connected components of two nodes or more (Tarjan's algorithm), each sorted, largest first."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(graph.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(found, key=lambda c: (-len(c), c))


def read_layers(map_file, root):
    """Node -> layer number, from the numbered list of a Markdown map (an item may run over several lines)."""
    folder = os.path.dirname(os.path.abspath(map_file))
    layers, layer = {}, None
    with open(map_file, encoding="utf-8") as text:
        for line in text:
            item = re.match(r"^\s*(\d+)\.\s", line)
            if item:
                layer = int(item.group(1))
            elif not line.strip() or not line.startswith(" "):
                layer = None
            if layer is not None:
                for name in re.findall(r"`([\w./-]+)`", line):
                    layers[node_of(os.path.join(folder, name), root)] = layer
    return folder, layers


def layer_faults(graphs, files, root, map_file):
    folder, layers = read_layers(map_file, root)
    inside = {node_of(f, root) for f in files if os.path.dirname(f) == folder}
    faults = [f"{node}: not in {map_file}" for node in sorted(inside - layers.keys())]
    faults += [f"{node}: listed in {map_file}, but no such file" for node in sorted(layers.keys() - inside)]
    for kind, graph in graphs:
        for node in sorted(inside & layers.keys()):
            for target in sorted(graph.get(node, ())):
                if target not in inside:
                    faults.append(f"{node} {kind} {target}, outside {os.path.relpath(folder, root)}")
                elif target in layers and layers[target] > layers[node]:
                    faults.append(f"{node} (layer {layers[node]}) {kind} {target} (layer {layers[target]}), above it")
    return faults


def print_graph(title, graph):
    print(f"{title} ({len(graph)} files, {sum(len(t) for t in graph.values())} edges):")
    for node in sorted(graph):
        print(f"  {node} -> {', '.join(sorted(graph[node])) or '-'}")


def print_circles(title, graph):
    found = circles(graph)
    print(f"{title}: {len(found)}")
    for number, component in enumerate(found, 1):
        print(f"  {number}. {len(component)} files: {' '.join(component)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folders", nargs="+", metavar="DIR", help="folders whose files are the nodes")
    parser.add_argument("--calls", metavar="BUILD_DIR", help="also read the calls from this build's objects")
    parser.add_argument("--layers", metavar="MAP", help="check the graph against this map of layers")
    parser.add_argument("--circles-only", action="store_true", help="print the circles without the edges")
    args = parser.parse_args()

    folders = [os.path.abspath(f) for f in args.folders]
    for folder in folders:
        if not os.path.isdir(folder):
            parser.error(f"not a folder: {folder}")
    root = os.getcwd()  # nodes are named from the folder the script runs in
    files = source_files(folders)

    includes = include_graph(files, folders, root)
    graphs = [("includes", includes)]
    if not args.circles_only and not args.layers:
        print_graph("quoted includes", includes)
    print_circles("circles of quoted includes", includes)
    if args.calls:
        if not os.path.isdir(args.calls):
            parser.error(f"not a build folder: {args.calls}")
        calls = call_graph(files, root, os.path.abspath(args.calls))
        graphs.append(("calls", calls))
        if not args.circles_only and not args.layers:
            print_graph("calls", calls)
        print_circles("circles of calls", calls)
        both = {node: includes[node] | calls[node] for node in includes}
        print_circles("circles of includes and calls together", both)
    if args.layers:
        faults = layer_faults(graphs, files, root, args.layers)
        print(f"against the layers of {args.layers}: {len(faults)} faults")
        for fault in faults:
            print(f"  {fault}")
        sys.exit(1 if faults else 0)

if __name__ == "__main__":
    main()

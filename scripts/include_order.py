#!/usr/bin/env python3
"""Checks the includes between the program's sources against two rules, and exits 1 when either is broken, so that
ctest runs it as a test. Usage: include_order.py [tree root].

Layers: a source includes only headers of its own layer and of those below it in the README's layer table (the
code block under "How it is built", read from the README itself, so that the table and this check cannot part);
a file belongs to the deepest layer whose folder holds it. Nothing in a layer includes a header that no layer holds
(the tests' and the benchmarks'), which sit above every layer.

Cycles: a pair is X.h with X.cpp (a .cpp without a header is a pair of its own); pair X reaches pair Y when a file
of X includes Y.h. Two pairs that reach each other can be read, changed and tested only together."""
import collections, os, re, sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
source_folders = ['nam', 'rig', 'services', 'app', 'ui', 'platform', 'tests', 'bench']


def layers_of_readme():
    """The layers from the top of the README's table down, as folders with a trailing slash."""
    lines = open(os.path.join(root, 'README.md'), encoding='utf-8').read().split('\n')
    start = lines.index('## How it is built')
    block = lines[lines.index('```', start) + 1:]
    block = block[:block.index('```')]
    under_rule = next(i for i, line in enumerate(block) if line.lstrip().startswith('---')) + 1
    found = []
    for line in block[under_rule:]:
        for name in re.findall(r'\s{2,}((?:[a-z]+/)+)\s+\S', line):
            if os.path.isdir(os.path.join(root, name)) and name not in found:
                found.append(name)
                break
    if len(found) < 2:
        sys.exit('no layer table found in the README')
    return found


layers = layers_of_readme()
height = {name: len(layers) - i for i, name in enumerate(layers)}  # higher up the table, taller


def layer_of(path):
    held = [name for name in layers if path.startswith(name)]
    return max(held, key=len) if held else None


files = []
for folder in source_folders:
    for directory, _, names in os.walk(os.path.join(root, folder)):
        files += [os.path.relpath(os.path.join(directory, n), root) for n in names if n.endswith(('.h', '.cpp'))]
headers = {f for f in files if f.endswith('.h')}
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def included_headers(f):
    for line in open(os.path.join(root, f), errors='replace'):
        m = include.match(line)
        if m:
            target = m.group(1)
            for candidate in (target, os.path.normpath(os.path.join(os.path.dirname(f), target))):
                if candidate in headers:
                    yield candidate
                    break


broken = 0
pair_of = lambda p: os.path.splitext(p)[0]
edges = collections.defaultdict(set)
for f in sorted(files):
    mine = layer_of(f)
    for h in included_headers(f):
        if pair_of(h) != pair_of(f):
            edges[pair_of(f)].add(pair_of(h))
        if mine is None:
            continue
        theirs = layer_of(h)
        if theirs is None:
            print(f'outside the layers: {f} includes {h}')
            broken += 1
        elif height[theirs] > height[mine]:
            print(f'upward: {f} ({mine}) includes {h} ({theirs})')
            broken += 1

# Strongly connected components of the pairs (Tarjan).
index, low, stack, on, cycles, counter = {}, {}, [], set(), [], [0]
sys.setrecursionlimit(100000)


def strong(v):
    index[v] = low[v] = counter[0]
    counter[0] += 1
    stack.append(v)
    on.add(v)
    for w in edges.get(v, ()):
        if w not in index:
            strong(w)
            low[v] = min(low[v], low[w])
        elif w in on:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        component = []
        while True:
            w = stack.pop()
            on.discard(w)
            component.append(w)
            if w == v:
                break
        if len(component) > 1:
            cycles.append(sorted(component))


for v in sorted(set(edges) | {pair_of(f) for f in files}):
    if v not in index:
        strong(v)
for component in cycles:
    print('cycle:', ' <-> '.join(component))
    for a in component:
        for b in sorted(edges[a] & set(component)):
            print('   ', a, '->', b)
print(f'{len(layers)} layers ({" ".join(layers)}), {broken} includes out of order, {len(cycles)} cycles')
sys.exit(1 if broken or cycles else 0)

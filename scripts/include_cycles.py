#!/usr/bin/env python3
"""Lists the include cycles between .h/.cpp pairs. A pair is X.h with X.cpp (a .cpp without a header is a pair
of its own); pair X reaches pair Y when a file of X includes Y.h. Exits 1 when there is a cycle, so that ctest runs
it as a test. Usage: include_cycles.py [tree root]."""
import os, re, sys, collections
root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
dirs = ['nam','rig','services','app','ui','platform','tests','bench']
files = []
for d in dirs:
    for dp, dn, fn in os.walk(os.path.join(root, d)):
        for f in fn:
            if f.endswith(('.h','.cpp')):
                files.append(os.path.relpath(os.path.join(dp,f), root))
inc = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
pair_of = lambda p: os.path.splitext(p)[0]
headers = {f for f in files if f.endswith('.h')}
edges = collections.defaultdict(set)
for f in files:
    src = pair_of(f)
    for line in open(os.path.join(root,f), errors='replace'):
        m = inc.match(line)
        if not m: continue
        tgt = m.group(1)
        cand = [tgt, os.path.normpath(os.path.join(os.path.dirname(f), tgt))]
        for c in cand:
            if c in headers:
                if pair_of(c) != src: edges[src].add(pair_of(c))
                break
# strongly connected components (Tarjan)
index = {}; low = {}; stack = []; on = set(); sccs = []; counter = [0]
sys.setrecursionlimit(100000)
def strong(v):
    index[v] = low[v] = counter[0]; counter[0] += 1; stack.append(v); on.add(v)
    for w in edges.get(v, ()):
        if w not in index: strong(w); low[v] = min(low[v], low[w])
        elif w in on: low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        comp = []
        while True:
            w = stack.pop(); on.discard(w); comp.append(w)
            if w == v: break
        if len(comp) > 1: sccs.append(sorted(comp))
for v in list(set(edges) | {pair_of(f) for f in files}):
    if v not in index: strong(v)
for comp in sccs:
    print('cycle:', ' <-> '.join(comp))
    for a in comp:
        for b in sorted(edges[a] & set(comp)):
            print('   ', a, '->', b)
print(len(sccs), 'cycles')
sys.exit(1 if sccs else 0)

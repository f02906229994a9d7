#!/usr/bin/env python3
"""Prints every path a traced run wrote outside the folders it was allowed, one a line, and exits 1 if there is one.

Usage: writes-outside.py <strace output> <working folder of the traced run> <allowed folder>...
The trace is strace's, of successful calls only, with the folders behind descriptors shown
(`strace -f -z -y -e trace=<the calls below>`): each call that makes, changes or removes a name, or opens one to
write, counts as a write to that name."""
import os
import re
import sys

STRING = r'"((?:[^"\\]|\\.)*)"'
# A folder's descriptor, with its path where strace knows it (the working folder's too, where it is given as such).
FOLDER = r'AT_FDCWD(?:<([^>]*)>)?|-?\d+<([^>]*)>'
# The arguments that name what each call writes: a path given alone, or a descriptor of a folder and a name in it.
WRITTEN = {
    'open': [('path', 0)], 'creat': [('path', 0)], 'truncate': [('path', 0)],
    'mkdir': [('path', 0)], 'rmdir': [('path', 0)], 'unlink': [('path', 0)], 'mknod': [('path', 0)],
    'chmod': [('path', 0)], 'chown': [('path', 0)], 'lchown': [('path', 0)], 'utime': [('path', 0)],
    'utimes': [('path', 0)], 'rename': [('path', 0), ('path', 1)], 'link': [('path', 1)], 'symlink': [('path', 1)],
    'openat': [('at', 0)], 'mkdirat': [('at', 0)], 'unlinkat': [('at', 0)], 'mknodat': [('at', 0)],
    'fchmodat': [('at', 0)], 'fchownat': [('at', 0)], 'utimensat': [('at', 0)], 'futimesat': [('at', 0)],
    'renameat': [('at', 0), ('at', 1)], 'renameat2': [('at', 0), ('at', 1)], 'linkat': [('at', 1)],
    'symlinkat': [('symlinkat', 0)],
}
OPENS_TO_WRITE = re.compile(r'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC')


def unescape(text):
    return text.encode('latin-1', 'backslashreplace').decode('unicode_escape').encode('latin-1').decode('utf-8', 'replace')


def written_paths(call, arguments, cwd):
    if call in ('open', 'openat') and not OPENS_TO_WRITE.search(arguments):
        return []
    strings = [unescape(s) for s in re.findall(STRING, arguments)]
    folders = [m[0] or m[1] or cwd for m in re.findall(FOLDER, arguments)]
    paths = []
    for kind, index in WRITTEN[call]:
        if kind == 'symlinkat':  # symlinkat(target, folder, name): the target is only text
            name, folder = strings[1], folders[0]
        elif kind == 'at':  # with no name (utimensat's NULL), the descriptor's own file
            name, folder = strings[index] if index < len(strings) else '', folders[index]
        else:
            name, folder = strings[index], cwd
        paths.append(os.path.normpath(os.path.join(folder, name)))
    return paths


def main():
    trace, cwd, allowed = sys.argv[1], sys.argv[2], [os.path.realpath(a) for a in sys.argv[3:]]
    line_form = re.compile(r'^(?:\[pid\s+\d+\]\s+|\d+\s+)?(\w+)\((.*)\)\s+=\s+\d')
    outside = []
    with open(trace, encoding='latin-1') as lines:
        for line in lines:
            found = line_form.match(line)
            if not found or found[1] not in WRITTEN:
                continue
            for path in written_paths(found[1], found[2], cwd):
                if not any(path == a or path.startswith(a + os.sep) for a in allowed) and path not in outside:
                    outside.append(path)
    for path in outside:
        print(path)
    sys.exit(1 if outside else 0)


main()

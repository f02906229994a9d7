#!/usr/bin/env python3
"""The include check on small trees of its own: a README with a layer table and a few sources, each case one include
that the check must let through or refuse. Usage: include_order_test.py <the check>."""
import os, subprocess, sys, tempfile, unittest

check = sys.argv.pop(1)

README = """# A tree

## How it is built

```
 threads              layers (a layer includes only those below it;
 -------              platform/ is reached through its small headers)
 audio                app/           the application
   road               rig/model/     the rig
 message              rig/dsp/       shapes
                      platform/      the machine
```
"""

# Each case: the files besides the README, and the line the check must print, or None when it must pass.
CASES = [
    ('a layer includes its own and those below', {
        'app/A.cpp': '#include "app/A.h"\n#include "rig/model/M.h"\n#include "platform/P.h"\n',
        'app/A.h': '', 'rig/model/M.h': '#include "rig/dsp/D.h"\n', 'rig/dsp/D.h': '', 'platform/P.h': ''},
     None),
    ('an include up the table', {
        'rig/dsp/D.cpp': '#include "rig/model/M.h"\n', 'rig/model/M.h': ''},
     'upward: rig/dsp/D.cpp (rig/dsp/) includes rig/model/M.h (rig/model/)'),
    ('the bottom layer includes the top one', {
        'platform/P.cpp': '#include "app/A.h"\n', 'app/A.h': ''},
     'upward: platform/P.cpp (platform/) includes app/A.h (app/)'),
    ('a relative include up the table', {
        'rig/dsp/D.cpp': '#include "../model/M.h"\n', 'rig/model/M.h': ''},
     'upward: rig/dsp/D.cpp (rig/dsp/) includes rig/model/M.h (rig/model/)'),
    ('a layer includes a test header', {
        'rig/dsp/D.cpp': '#include "tests/Fake.h"\n', 'tests/Fake.h': ''},
     'outside the layers: rig/dsp/D.cpp includes tests/Fake.h'),
    ('a test includes every layer', {
        'tests/T.cpp': '#include "app/A.h"\n#include "platform/P.h"\n', 'app/A.h': '', 'platform/P.h': ''},
     None),
    ('two pairs of one layer include each other', {
        'rig/dsp/D.cpp': '#include "rig/dsp/E.h"\n', 'rig/dsp/D.h': '',
        'rig/dsp/E.cpp': '#include "rig/dsp/D.h"\n', 'rig/dsp/E.h': ''},
     'cycle: rig/dsp/D <-> rig/dsp/E'),
]


class IncludeOrder(unittest.TestCase):
    def test_cases(self):
        for name, files, refusal in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory(prefix=f'include-order-{os.getpid()}-') as tree:
                for layer in ('app', 'rig/model', 'rig/dsp', 'platform'):
                    os.makedirs(os.path.join(tree, layer))
                for path, text in dict(files, **{'README.md': README}).items():
                    os.makedirs(os.path.join(tree, os.path.dirname(path)), exist_ok=True)
                    with open(os.path.join(tree, path), 'w') as f:
                        f.write(text)
                run = subprocess.run([sys.executable, check, tree], capture_output=True, text=True)
                self.assertEqual(run.returncode, 0 if refusal is None else 1, run.stdout + run.stderr)
                self.assertIn('4 layers (app/ rig/model/ rig/dsp/ platform/)', run.stdout)
                if refusal is not None:
                    self.assertIn(refusal, run.stdout.splitlines())


if __name__ == '__main__':
    unittest.main()

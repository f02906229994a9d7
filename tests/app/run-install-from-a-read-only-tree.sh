#!/usr/bin/env bash
# The install writes only under its prefix: with the build tree mounted read-only over itself (in a mount table of
# the test's own: root's, else a user namespace's), `cmake --install` to a fresh prefix succeeds and puts there the
# program, its decoder, the desktop entry and the icon, and nothing else; the entry's Exec line, run as a desktop's
# launcher runs it (from the home folder, in a bare environment), starts the installed program, which says it has no
# display to open. Every write of the install is traced (strace), and each must lie under the prefix.
# Usage: run-install-from-a-read-only-tree.sh <cmake> <build folder>
set -euo pipefail
cmake=$1
build=$(cd "$2" && pwd)
if [ -z "${TARVOLEN_OWN_MOUNTS:-}" ]; then
  for how in "unshare --mount --propagation private" "unshare --user --map-root-user --mount --propagation private"; do
    # shellcheck disable=SC2086 # the words of each way are its command and options
    $how true 2>/dev/null && TARVOLEN_OWN_MOUNTS=1 exec $how bash "$0" "$@"
  done
  echo "no mount table of the test's own can be made here (unshare): skipped"
  exit 77
fi
mount --bind -o ro "$build" "$build"
if touch "$build/.tarvolen-written" 2>/dev/null; then
  rm -f "$build/.tarvolen-written"
  echo "the build tree is still writable" >&2
  exit 1
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvolen-install-$$-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"

# Every call that makes, changes or removes a name, or opens one to write, traced: each must lie under the prefix, in
# whichever folder it would land, read-only or not.
writes=open,openat,creat,truncate,mkdir,mkdirat,rmdir,unlink,unlinkat,mknod,mknodat,chmod,fchmodat,chown,lchown,fchownat
writes=$writes,utime,utimes,utimensat,futimesat,rename,renameat,renameat2,link,linkat,symlink,symlinkat
(cd "$scratch" && strace -f -z -y -qq -o "$scratch/install.trace" -e trace="$writes" \
  "$cmake" --install "$build" --prefix "$prefix") >"$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log" >&2; echo "the install from a read-only build tree failed" >&2; exit 1; }
outside=$(python3 "$(dirname "$0")/../support/writes-outside.py" "$scratch/install.trace" "$scratch" "$prefix" /dev/null) \
  || { echo "the install wrote outside its prefix: $outside" >&2; exit 1; }
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
expected="./bin/Tarvolen ./bin/tarvolen-decode ./share/applications/tarvolen.desktop ./share/icons/hicolor/512x512/apps/tarvolen.png "
[ "$installed" = "$expected" ] || { echo "installed: $installed; expected: $expected" >&2; exit 1; }

entry="$prefix/share/applications/tarvolen.desktop"
program=$(sed -n 's/^Exec="\(.*\)"$/\1/p' "$entry")
[ "$program" = "$prefix/bin/Tarvolen" ] || { echo "the entry's Exec names \"$program\", not the installed program" >&2; exit 1; }
mkdir -p "$scratch/home"
status=0
(cd "$scratch/home" && env -i HOME="$scratch/home" PATH=/usr/bin:/bin \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
  "$program" >"$scratch/run.log" 2>&1) || status=$?
grep -q "Tarvolen: no display" "$scratch/run.log" && [ $status -eq 1 ] \
  || { cat "$scratch/run.log" >&2; echo "the entry's Exec did not start the installed program (status $status)" >&2; exit 1; }
echo "installed from a read-only build tree under $prefix alone; the entry's Exec starts the installed program"

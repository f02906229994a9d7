#!/usr/bin/env bash
# Configures and builds one flavour of the tree: release (g++, optimised), sanitize (clang with
# AddressSanitizer, UndefinedBehaviorSanitizer and the libFuzzer targets; no benchmarks, which only the release
# flavour runs) or tsan (clang with ThreadSanitizer, the threaded test executables only).
# Usage: build.sh release|sanitize|tsan [targets...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:?release, sanitize or tsan}
shift

# Files that read a precompiled header are cached only with pch_defines and the include-file times let through
# (the header's image is hashed by content, and carries no times: cmake/TarvolenTargets.cmake).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# Worktrees and clones share one cache: paths inside the tree are hashed relative to it, and results are
# looked up by the preprocessed text (direct mode would match a header of the same name in another clone).
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_NODIRECT=1
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

case "$flavour" in
  release)
    options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++) ;;
  sanitize)
    # Optimised lightly, with line tables only: the sanitizers' reports name the function and line, which is all
    # they read of the debug information, and full information would double the compile and link time.
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
             -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
             "-DTARVOLEN_SANITIZE=address;undefined" -DTARVOLEN_FUZZ=ON -DTARVOLEN_BENCH=OFF) ;;
  tsan)
    # Optimised lightly and with line tables, as for sanitize; JUCE is instrumented here too (TarvolenJuce.cmake).
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
             -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
             -DTARVOLEN_SANITIZE=thread -DTARVOLEN_FUZZ=OFF -DTARVOLEN_BENCH=OFF)
    [ $# -gt 0 ] || set -- tarvolen_thread_tests ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac

# One compile per core that this process may run on (nproc follows taskset): Ninja's own default runs more, and
# on a small machine the extra compiles only compete for the same cores and memory.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

build="$root/build/$flavour"
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" "${options[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" "${targets[@]}"

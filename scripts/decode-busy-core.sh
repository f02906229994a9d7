#!/usr/bin/env bash
# Sixteen genuine responses of 10 s at 384 kHz in Vorbis (0.3-0.4 s of processor each to decode), loaded two at a
# time as the program's load threads do, by a process pinned with taskset to one core that busy loops share (three
# by default: the program's own threads, a desktop's): prints how many loaded and how long it took.
# Usage: decode-busy-core.sh [core] [busy loops] (after a release build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
core=${1:-0}
loops=${2:-3}
tests=$root/build/release/tests/rig/decoding/tarvolen_rig_decoding_tests
[ -x "$tests" ] || { echo "build first: bash scripts/build.sh release tarvolen_rig_decoding_tests" >&2; exit 2; }
TARVOLEN_BUSY_DECODE_FILES=16 TARVOLEN_BUSY_DECODE_TENTHS=100 TARVOLEN_BUSY_DECODE_LOOPS=$loops \
  taskset -c "$core" "$tests" --gtest_filter='DecoderWall.GenuineFilesLoadOnOneBusyCore'

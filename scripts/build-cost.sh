#!/usr/bin/env bash
# Measures what a cold build costs: configures a fresh build folder, builds
# everything without ccache and prints the CPU seconds (user + system) of the
# whole build and the ten translation units that took the most CPU.
#
#   scripts/build-cost.sh [source-folder]
#
# The source folder defaults to this checkout, so the same script can measure
# an older revision unpacked elsewhere (e.g. `git archive <rev> | tar -x -C dir`).
# BUILD_DIR (default: a temporary folder, removed afterwards), JOBS (default 3)
# and BUILD_TYPE (default RelWithDebInfo, as scripts/build.sh) can be set.
# CPU seconds hardly depend on JOBS or on other load; wall time does.
set -euo pipefail

# Launcher mode: wraps one compiler call and appends "<cpu seconds> <output>"
# to the log named by DRAVIK_COST_LOG.
if [ "${1:-}" = "--wrap" ]; then
  shift
  out=""
  prev=""
  for a in "$@"; do
    if [ "$prev" = "-o" ]; then out=$a; fi
    prev=$a
  done
  tmp=$(mktemp)
  set +e
  /usr/bin/time -f '%U %S' -o "$tmp" "$@"
  rc=$?
  set -e
  if [ -s "$tmp" ]; then
    read -r u s < <(tail -n 1 "$tmp")
    echo "$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }') $out" >>"$DRAVIK_COST_LOG"
  fi
  rm -f "$tmp"
  exit $rc
fi

self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
src=$(cd "${1:-$(dirname "$0")/..}" && pwd)
jobs=${JOBS:-3}
if [ -n "${BUILD_DIR:-}" ]; then
  dir=$BUILD_DIR
  rm -rf "$dir"
  keep=1
else
  dir=$(mktemp -d /tmp/dravik-build-cost.XXXXXX)
  keep=0
fi
log=$dir/unit-cpu.log
mkdir -p "$dir"
: >"$log"

export CCACHE_DISABLE=1
export DRAVIK_COST_LOG=$log
cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_CXX_COMPILER_LAUNCHER="$self;--wrap" -DCMAKE_C_COMPILER_LAUNCHER="$self;--wrap" >/dev/null

/usr/bin/time -f '%U %S %e' -o "$dir/total.time" cmake --build "$dir" -j "$jobs" >"$dir/build.out" 2>&1 || {
  tail -n 40 "$dir/build.out"
  echo "build failed (log in $dir/build.out)" >&2
  exit 1
}
read -r user sys wall <"$dir/total.time"
units=$(wc -l <"$log")
cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", u + s }')

echo "source:       $src"
echo "cold build:   ${cpu} CPU-seconds (user ${user} + sys ${sys}), ${wall} s wall at -j${jobs}"
echo "compile units: ${units}, $(awk '{ s += $1 } END { printf "%.0f", s }' "$log") CPU-seconds in the compiler," \
  "$(awk '$2 ~ /(^|\/)tests\// { s += $1 } END { printf "%.0f", s }' "$log") of them in tests/"
echo "ten heaviest units (CPU-seconds):"
sort -rn "$log" | awk -v d="$dir/" 'NR <= 10 { sub(d, "", $2); printf "  %7.1f  %s\n", $1, $2 }'
if [ "$keep" = 0 ]; then rm -rf "$dir"; fi

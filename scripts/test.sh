#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs every test.
#   --sanitize   build in build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer
#   --no-fuzz    skip the one-minute fuzzing run (it builds with clang in build-fuzz/)
#   --no-tsan    skip the ThreadSanitizer run of the threaded tests (build-tsan/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

build="$KORVITAN_ROOT/build"
cmake_args=()
fuzz=1
tsan=1
for arg in "$@"; do
  case "$arg" in
    --sanitize) build="$KORVITAN_ROOT/build-asan"; cmake_args+=(-DKORVITAN_SANITIZE=ON) ;;
    --no-fuzz) fuzz=0 ;;
    --no-tsan) tsan=0 ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

korvitan_install_packages
korvitan_build "$build" "${cmake_args[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE fuzz --timeout 300

# Code that runs on several threads, again under ThreadSanitizer.
if [ "$tsan" = 1 ]; then
  korvitan_build "$KORVITAN_ROOT/build-tsan" -DKORVITAN_TSAN=ON -DCMAKE_BUILD_TYPE=Debug -- $(korvitan_tsan_targets)
  TSAN_OPTIONS="halt_on_error=1 suppressions=$KORVITAN_ROOT/scripts/tsan.supp" \
    ctest --test-dir "$KORVITAN_ROOT/build-tsan" --output-on-failure -L tsan --timeout 300
fi

# One minute of coverage-guided fuzzing of the simulator's packet and login parsing (clang).
if [ "$fuzz" = 1 ]; then
  CC=clang CXX=clang++ cmake -S "$KORVITAN_ROOT" -B "$KORVITAN_ROOT/build-fuzz" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVITAN_FUZZ=ON -DKORVITAN_WERROR=OFF
  cmake --build "$KORVITAN_ROOT/build-fuzz" -j "$(nproc)" --target sim_protocol_fuzz
  ctest --test-dir "$KORVITAN_ROOT/build-fuzz" --output-on-failure -L fuzz
fi

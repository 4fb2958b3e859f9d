#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs every test; builds the Debian package and
# checks it (scripts/package_check.sh); then the whole suite again under AddressSanitizer +
# UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer and a minute of fuzzing.
#   --sanitize   only the sanitizer and fuzzing runs, without build/ and the package
#   --no-package skip building and checking the Debian package (build-deb/)
#   --no-asan    skip the AddressSanitizer + UndefinedBehaviorSanitizer run (build-asan/)
#   --no-tsan    skip the ThreadSanitizer run of the threaded tests (build-tsan/)
#   --no-fuzz    skip the one-minute fuzzing run (it builds with clang in build-fuzz/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

plain=1
package=1
asan=1
fuzz=1
tsan=1
for arg in "$@"; do
  case "$arg" in
    --sanitize) plain=0; package=0 ;;
    --no-package) package=0 ;;
    --no-asan) asan=0 ;;
    --no-fuzz) fuzz=0 ;;
    --no-tsan) tsan=0 ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done

korvitan_install_packages

if [ "$plain" = 1 ]; then
  korvitan_build "$KORVITAN_ROOT/build"
  ctest --test-dir "$KORVITAN_ROOT/build" --output-on-failure -j "$(nproc)" -LE fuzz --timeout 300
fi

if [ "$package" = 1 ]; then
  bash "$KORVITAN_ROOT/scripts/package_check.sh"
fi

# Every test again with AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer. The
# reports go to files, so that those of the programs the tests start (the simulator, korvitan in the
# end-to-end test) are seen too, not only those of the test binaries; any report fails the run.
if [ "$asan" = 1 ]; then
  asan_build="$KORVITAN_ROOT/build-asan"
  korvitan_build_asan "$asan_build"
  reports="$asan_build/sanitizer-reports"
  rm -rf "$reports" && mkdir -p "$reports"
  status=0
  ASAN_OPTIONS="detect_leaks=1:log_path=$reports/report" \
    LSAN_OPTIONS="suppressions=$KORVITAN_ROOT/scripts/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/report" \
    ctest --test-dir "$asan_build" --output-on-failure -j "$(nproc)" -LE fuzz --timeout 300 || status=$?
  if compgen -G "$reports/*" >/dev/null; then
    for report in "$reports"/*; do echo "--- $report"; cat "$report"; done
    echo "The sanitizers reported the findings above." >&2
    status=1
  fi
  [ "$status" = 0 ] || exit "$status"
fi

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

#!/usr/bin/env bash
# One scripted session of the real program under AddressSanitizer's leak checker (LSan), then the
# leak summary. The session: sign-in with /L and /P on an empty demo database, the task entry form
# opens by itself, order 102 + Tab + the first activity + "Zahájit" starts a task, three times the
# form (tray double click) and the selection dialog of the order field, each closed with Esc, then
# "Ukončit" from the tray menu, the only way the program ends with its clean-up (it writes the
# closing row and returns from main; SIGTERM would kill it before LSan could tell anything useful).
#
# Usage: bench/leak_check.sh [build-dir]      (default: build-asan/)
#   Configures and builds korvitan and mssql-sim there as scripts/test.sh does (korvitan_build_asan:
#   ASan + UBSan, LSan included) unless they are up to date, then runs on its own Xvfb display, trayer and
#   simulator (see bench/app_bench.sh, whose harness it shares). Allocations that libraries keep
#   until the process ends are suppressed in scripts/lsan.supp. Exit status: 0 when no leak has a stack frame in src/, 1 when one has
#   (its stacks are printed), 2 when the build or the session failed.
set -euo pipefail

# shellcheck source=bench/app_bench.sh
KORVITAN_BENCH_LIB=1 source "$(dirname "${BASH_SOURCE[0]}")/app_bench.sh"
source "$KORVITAN_ROOT/scripts/setup.sh"

build=${1:-$KORVITAN_ROOT/build-asan}
build_log=$(mktemp "${TMPDIR:-/tmp}/leak_check_build.XXXXXX")
echo "... building korvitan and mssql-sim with sanitizers in $build" >&2
korvitan_build_asan "$build" -- korvitan mssql-sim >"$build_log" 2>&1 ||
  { tail -30 "$build_log" >&2; bench_die "the sanitizer build failed (log: $build_log)"; }
rm -f "$build_log"
build=$(cd "$build" && pwd)
for tool in Xvfb trayer xdotool xwininfo; do command -v "$tool" >/dev/null || bench_die "$tool missing (scripts/setup.sh)"; done

trap bench_cleanup EXIT
trap 'exit 130' INT TERM
bench_start_display
bench_start_sim "$build/tools/mssql-sim/server/mssql-sim"
bench_install_app "$build/src/app/korvitan"
bench_write_driver

export ASAN_OPTIONS="detect_leaks=1:log_path=$bench_tmp/asan:fast_unwind_on_malloc=0:malloc_context_size=40:symbolize=1"
export LSAN_OPTIONS="suppressions=$KORVITAN_ROOT/scripts/lsan.supp:print_suppressions=1"
# One log_path for both: the combined runtime takes the one it reads last (GCC's ASAN_OPTIONS',
# clang's UBSAN_OPTIONS'), and the leak report must land in asan.<pid>.
export UBSAN_OPTIONS="print_stacktrace=1:log_path=$bench_tmp/asan"

# A sanitizer that stops the program (UBSan aborts at the first finding) shows up here as a
# session that cannot go on: its report is worth more than the driver's complaint.
session_failed() {
  cat "$bench_tmp"/asan.* 2>/dev/null >&2 || true
  bench_die "$1"
}

echo "... sign-in, start a task, the forms three times, \"Ukončit\"" >&2
bench_start_app /L demo /P demo
pid=$BENCH_APP_PID
bench_drive signin "$pid" "$BENCH_T0" 120 1 >/dev/null || session_failed "the program did not sign in"
bench_drive start-task "$pid" || session_failed "no task could be started in the task entry form"
bench_drive cycles "$pid" 3 >/dev/null || session_failed "the forms could not be opened and closed"
bench_drive quit "$pid" 180 >/dev/null || session_failed "\"Ukončit\" did not end the program"
bench_forget_pid "$pid"
wait "$pid" 2>/dev/null || true
bench_drive ctl log | grep -q 'frMain002' || bench_die "the closing row was not written: the session did not run as planned"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

report="$bench_tmp/asan.$pid"
ubsan=$(grep -h -A 30 'runtime error:' "$bench_tmp"/asan.* 2>/dev/null || true)
if [ -n "$ubsan" ]; then
  echo "UndefinedBehaviorSanitizer reported:"
  echo "$ubsan"
fi
/usr/bin/python3 - "$report" "$KORVITAN_ROOT/src/" <<'PY'
import os, re, sys
path, ours_prefix = sys.argv[1], sys.argv[2]
if not os.path.exists(path):
    print("LeakSanitizer, one session of the program: no unsuppressed leak (no report written).")
    sys.exit(0)
text = open(path, errors="replace").read()
blocks = re.split(r"\n(?=(?:Direct|Indirect) leak of )", text)
leaks = [b for b in blocks if re.match(r"(Direct|Indirect) leak of ", b)]
ours = [b for b in leaks if ours_prefix in b]
other_errors = re.findall(r"ERROR: AddressSanitizer: .*", text)
summary = re.findall(r"SUMMARY: AddressSanitizer: .*", text)
suppressed = text[text.find("Suppressions used:"):] if "Suppressions used:" in text else ""
print("LeakSanitizer, one session of the program:")
print("  unsuppressed leak records: %d (direct %d, indirect %d)" % (
    len(leaks), sum(b.startswith("Direct") for b in leaks), sum(b.startswith("Indirect") for b in leaks)))
print("  records with a stack frame in src/ (ours): %d" % len(ours))
for line in summary:
    print("  " + line)
for line in other_errors:
    print("  " + line)
if suppressed:
    print("  " + suppressed.strip().replace("\n", "\n  "))
for b in ours:
    print("\n--- leak of ours ---")
    print("\n".join(l for l in b.splitlines() if l.strip()))
others = [b for b in leaks if b not in ours]
if others:
    print("\nLeaks without a frame in src/ (first frames of each; add to scripts/lsan.supp once understood):")
    for b in others:
        frames = [l.strip() for l in b.splitlines() if l.strip().startswith("#")]
        print("  " + b.splitlines()[0].strip())
        for f in frames[:8]:
            print("      " + f)
sys.exit(1 if ours or [e for e in other_errors if "LeakSanitizer" not in e] else 0)
PY

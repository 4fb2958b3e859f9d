#!/usr/bin/env bash
# The whole program as a user meets it, in figures. Prints one table:
#   - start-up: from exec until the tray icon is embedded in the tray and the user is signed in
#     (the simulator lists the program's session, LoadUserCfg's "SELECT FullName FROM TabUserCfg"
#     and the journal's OBJECT_ID check have run and the answer to the check has been acted on);
#     once on an empty database (the program creates its journal table), then three usual starts
#     with a running task (median);
#   - opening the task entry form for a running task: from the second click of a double click on
#     the tray icon until the form's window is mapped, and the SQL batches (round trips) the
#     simulator received in between;
#   - CPU over 60 s after the sign-in with a task running (clock, tray hint, the absence watch
#     looking at X's idle time, the record refreshed every minute; utime+stime from /proc/<pid>/stat);
#   - resident memory (VmRSS) after the sign-in and after opening and closing the forms 50 times
#     (task entry form by a double click on the tray icon, the selection dialog of the order
#     number field by its "..." button, each closed with Esc). Goal: no growth in steady state,
#     that is resident memory from the end of the 10th to the end of the 50th cycle grows by at
#     most 0.5 MB, and anonymous memory (the heap) from the sign-in to the 50th cycle by at most 2 MB.
# Goals stand next to the figures. A missed goal is printed, not fatal; the exit status is non-zero
# only when the program cannot be driven (it does not start, sign in, show a form or end).
#
# Usage: bench/app_bench.sh [build-dir]      (default: build/; nothing is built here)
#   Needs <build-dir>/src/app/korvitan and <build-dir>/tools/mssql-sim/server/mssql-sim, plus
#   Xvfb, trayer, xdotool and xwininfo (scripts/setup.sh installs them). It starts its own virtual
#   display, tray, simulator (demo data, free ports) and a copy of the program with its own
#   Korvitan.ini in a temporary folder, so it leaves build/ alone and can run beside the tests.
#   About two and a half minutes, most of it the 60 s idle and the 50 cycles. For looking into a
#   figure: KORVITAN_BENCH_IDLE=<s> (idle period), KORVITAN_BENCH_CYCLES=<n> (instead of 50),
#   KORVITAN_BENCH_SELECTION=0 (the task entry form alone, without the selection dialog).
#   KORVITAN_BENCH_KEEP=1 keeps the temporary folder (the program's, simulator's, Xvfb's output).
#
# bench/leak_check.sh sources this file with KORVITAN_BENCH_LIB=1 for the harness functions only.
set -euo pipefail

KORVITAN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$KORVITAN_ROOT/scripts/setup.sh"  # korvitan_write_demo_ini

bench_pids=()
bench_tmp=""

bench_die() {
  echo "app_bench: $*" >&2
  exit 2
}

bench_cleanup() {
  local i
  for ((i = ${#bench_pids[@]} - 1; i >= 0; i--)); do kill "${bench_pids[i]}" 2>/dev/null || true; done
  for pid in "${bench_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  bench_pids=()
  if [ -n "$bench_tmp" ] && [ -z "${KORVITAN_BENCH_KEEP:-}" ]; then rm -rf "$bench_tmp"; fi
  if [ -n "${KORVITAN_BENCH_KEEP:-}" ] && [ -n "$bench_tmp" ]; then echo "Kept: $bench_tmp" >&2; fi
}

# Waits until Xvfb $2 serves display $1; fails when it lost the number to another server.
bench_display_is_ours() {
  local _
  for _ in $(seq 200); do
    kill -0 "$2" 2>/dev/null || return 1
    if [ -e "/tmp/.X$1-lock" ]; then
      [ "$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null)" = "$2" ] || return 1
      DISPLAY=":$1" xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    fi
    sleep 0.1
  done
  return 1
}

# A virtual display with a tray host at the top right. The number is ours once Xvfb holds its lock
# file /tmp/.X<n>-lock (taken atomically before it listens); -displayfd's own scan takes no lock.
bench_start_display() {
  bench_tmp=${bench_tmp:-$(mktemp -d "${TMPDIR:-/tmp}/korvitan-bench.XXXXXX")}
  local number pid _ found=
  for _ in $(seq 20); do
    number=$((100 + RANDOM % 900))
    [ -e "/tmp/.X$number-lock" ] && continue
    # -noreset: when the probe's connection closes, a resetting server would refuse the next one.
    Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp -noreset >"$bench_tmp/xvfb.log" 2>&1 &
    pid=$!
    if bench_display_is_ours "$number" "$pid"; then
      found=1
      break
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -n "$found" ] || bench_die "Xvfb found no free display (see $bench_tmp/xvfb.log)"
  bench_pids+=("$pid")
  export DISPLAY=":$number"
  export XDG_RUNTIME_DIR="$bench_tmp/xdg"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_STATE_HOME="$bench_tmp/state"  # the running task's record stays out of the home folder
  trayer --edge top --align right --widthtype request --height 24 >"$bench_tmp/trayer.log" 2>&1 &
  bench_pids+=($!)
  for _ in $(seq 100); do xdotool search --classname '^panel$' >/dev/null 2>&1 && return 0; sleep 0.1; done
  bench_die "trayer did not start on $DISPLAY"
}

# The simulator with the demo data in memory; sets BENCH_PORT and BENCH_CTL_PORT.
bench_start_sim() {
  local sim=$1
  "$sim" --port 0 --control-port 0 --db :memory: --seed "$KORVITAN_ROOT/tools/mssql-sim/data/demo.sql" \
    >"$bench_tmp/sim.out" 2>"$bench_tmp/sim.log" &
  bench_pids+=($!)
  for _ in $(seq 100); do grep -q listening "$bench_tmp/sim.out" && break; sleep 0.1; done
  BENCH_PORT=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' "$bench_tmp/sim.out")
  BENCH_CTL_PORT=$(sed -n 's/.*control=\([0-9]*\).*/\1/p' "$bench_tmp/sim.out")
  [ -n "$BENCH_PORT" ] && [ -n "$BENCH_CTL_PORT" ] || bench_die "mssql-sim did not start: $(cat "$bench_tmp/sim.log")"
  export BENCH_CTL_PORT
}

# A copy of the program in its own folder, with Korvitan.ini (CP1250, as on a Czech workstation)
# next to it; sets BENCH_EXE.
bench_install_app() {
  local exe=$1
  mkdir -p "$bench_tmp/app"
  cp "$exe" "$bench_tmp/app/korvitan"
  BENCH_EXE="$bench_tmp/app/korvitan"
  korvitan_write_demo_ini "$bench_tmp/app/Korvitan.ini" "$BENCH_PORT"
}

# Starts the program (arguments passed on); sets BENCH_APP_PID and BENCH_T0 (the exec time).
bench_start_app() {
  BENCH_T0=$EPOCHREALTIME
  "$BENCH_EXE" "$@" >>"$bench_tmp/korvitan.out" 2>&1 &
  BENCH_APP_PID=$!
  bench_pids+=("$BENCH_APP_PID")
}

bench_forget_pid() {
  local keep=() p
  for p in "${bench_pids[@]}"; do [ "$p" = "$1" ] || keep+=("$p"); done
  bench_pids=("${keep[@]}")
}

# The driver: talks to the simulator's control port and to the display (xdotool, xwininfo).
bench_drive() { /usr/bin/python3 "$bench_tmp/drive.py" "$@"; }

bench_write_driver() {
  cat >"$bench_tmp/drive.py" <<'PY'
import os, re, socket, subprocess, sys, time

TITLE = "Korvitan - morvadel v1.7"
FORM_NAME = "^" + re.escape(TITLE) + "$"
SELECTION_NAME = "^" + re.escape(TITLE + " - Výběr")
# The "..." button of the order number field, from the form's top-left corner (DejaVu fonts).
ORDER_BUTTON = (160, 244)


class Fail(Exception):
    pass


class Control:
    def __init__(self):
        self.sock = socket.create_connection(("127.0.0.1", int(os.environ["BENCH_CTL_PORT"])), timeout=30)
        self.file = self.sock.makefile("rwb")

    def __call__(self, command):
        self.file.write((command + "\n").encode())
        self.file.flush()
        lines = []
        for raw in self.file:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if line == "ok":
                return lines
            if line.startswith("error"):
                raise Fail("control command %r: %s" % (command[:40], line))
            lines.append(line)
        raise Fail("the simulator's control port closed")

    def batches(self):
        # Only the program's own: "<spid>\t<login>\t<program>\t<text>"
        return [l.split("\t", 3)[3] for l in self("log") if l.count("\t") >= 3 and l.split("\t")[2] == TITLE]


def run(*args):
    return subprocess.run(args, capture_output=True, text=True).stdout


def visible(name):
    return [int(w) for w in run("xdotool", "search", "--onlyvisible", "--name", name).split()]


WINDOW = re.compile(r"^(\s*)(0x[0-9a-f]+) .*?: \((.*?)\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)")


def tray_icon():
    """(window id, centre x, centre y) of the program's icon embedded in trayer, or None."""
    stack = []
    for line in run("xwininfo", "-root", "-tree").splitlines():
        m = WINDOW.match(line)
        if not m:
            continue
        indent = len(m.group(1))
        while stack and stack[-1][0] >= indent:
            stack.pop()
        cls = m.group(3)
        if '"korvitan"' in cls and any('"panel" "trayer"' in c for _, c in stack):
            w, h, x, y = (int(m.group(i)) for i in (4, 5, 6, 7))
            wid = int(m.group(2), 16)
            if w > 1 and "IsViewable" in run("xwininfo", "-id", str(wid)):
                return wid, x + w // 2, y + h // 2
        stack.append((indent, cls))
    return None


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_for(what, predicate, timeout, pid=None, step=0.005):
    end = time.time() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if pid and not alive(pid):
            raise Fail("the program ended while waiting for " + what)
        if time.time() > end:
            raise Fail("timed out waiting for " + what)
        time.sleep(step)


def form_window(icon):
    ids = [w for w in visible(FORM_NAME) if w != icon]
    return ids[0] if ids else None


def geometry(wid):
    out = run("xdotool", "getwindowgeometry", str(wid))
    x, y = re.search(r"Position: (-?\d+),(-?\d+)", out).groups()
    return int(x), int(y)


def key_to(wid, key):
    run("xdotool", "windowfocus", str(wid))
    run("xdotool", "key", "--clearmodifiers", key)


def double_click_tray(pid):
    icon = wait_for("the tray icon", tray_icon, 20, pid)
    run("xdotool", "mousemove", str(icon[1]), str(icon[2]), "click", "--repeat", "2", "--delay", "80", "1")
    return icon[0]


def open_form(ctl, pid, count=False):
    if count:
        ctl("log clear")
    icon = double_click_tray(pid)
    t0 = time.time()  # the second click has been sent
    wid = wait_for("the task entry form", lambda: form_window(icon), 20, pid, 0.002)
    elapsed = time.time() - t0
    n = len(ctl.batches()) if count else 0
    return wid, icon, elapsed, n


def close_window(wid, name_pattern, pid):
    key_to(wid, "Escape")
    wait_for("the window to close", lambda: wid not in visible(name_pattern), 10, pid, 0.01)


def open_close_selection(form, pid):
    x, y = geometry(form)
    run("xdotool", "mousemove", str(x + ORDER_BUTTON[0]), str(y + ORDER_BUTTON[1]), "click", "1")
    dialog = wait_for("the selection dialog", lambda: (visible(SELECTION_NAME) or [None])[0], 10, pid, 0.01)
    close_window(dialog, SELECTION_NAME, pid)


def cmd_ctl(args):
    for line in Control()(" ".join(args)):
        print(line)


def cmd_signin(args):
    """signin <pid> <t0> <timeout> <created 0|1>: prints '<s to tray icon> <s to signed in>'."""
    pid, t0, timeout, created = int(args[0]), float(args[1]), float(args[2]), args[3] == "1"
    ctl = Control()
    times = {}

    def ready():
        now = time.time()
        if "icon" not in times and tray_icon():
            times["icon"] = now
        if "user" not in times:
            sessions = [l for l in ctl("sessions") if l.split("\t")[2:3] == [TITLE]]
            text = ctl.batches() if sessions else []
            joined = "\n".join(text)
            check = next((i for i, t in enumerate(text) if "OBJECT_ID(N'GTabExtEvidenceUkolu')" in t), None)
            after = text[check + 1:] if check is not None else []
            acted = any(("CREATE TABLE dbo.GTabExtEvidenceUkolu" in t) == created and "GTabExtEvidenceUkolu" in t
                        for t in after)
            if "SELECT FullName FROM TabUserCfg" in joined and acted:
                times["user"] = now
        return len(times) == 2

    wait_for("the tray icon and the sign-in", ready, timeout, pid, 0.01)
    print("%.3f %.3f" % (times["icon"] - t0, times["user"] - t0))


def cmd_open(args):
    """open <pid>: double click, prints '<seconds> <batches>' once the form is mapped; leaves it open."""
    ctl = Control()
    _, _, elapsed, n = open_form(ctl, int(args[0]), count=True)
    print("%.3f %d" % (elapsed, n))


def cmd_close(args):
    pid = int(args[0])
    icon = tray_icon()
    wid = wait_for("the task entry form", lambda: form_window(icon[0] if icon else 0), 10, pid)
    close_window(wid, FORM_NAME, pid)


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(next(l.split()[1] for l in f if l.startswith("VmRSS:")))


def cmd_cycles(args):
    """cycles <pid> <n> [selection 0|1]: n times the task entry form (and the selection dialog), each
    closed with Esc; prints VmRSS in kB after every tenth cycle."""
    pid, n = int(args[0]), int(args[1])
    selection = len(args) < 3 or args[2] == "1"
    ctl = Control()
    trace = []
    for i in range(1, n + 1):
        form, _, _, _ = open_form(ctl, pid)
        if selection:
            open_close_selection(form, pid)
        close_window(form, FORM_NAME, pid)
        time.sleep(0.3)  # the next pair of clicks must not count as a continuation of this one
        if i % 10 == 0:
            trace.append(str(rss_kb(pid)))
    print(" ".join(trace))


def cmd_start_task(args):
    """start-task <pid>: in the (empty) task entry form: order 102, Tab, the first activity, Zahájit."""
    pid = int(args[0])
    icon = tray_icon()
    form = wait_for("the task entry form", lambda: form_window(icon[0] if icon else 0), 20, pid)
    x, y = geometry(form)
    run("xdotool", "mousemove", str(x + 55), str(y + 244), "click", "1")
    run("xdotool", "type", "--delay", "30", "102")
    run("xdotool", "key", "Tab")
    time.sleep(0.5)
    run("xdotool", "mousemove", str(x + 300), str(y + 642), "click", "1")
    run("xdotool", "key", "Down")
    time.sleep(0.3)
    ctl = Control()
    ctl("log clear")
    run("xdotool", "mousemove", str(x + 338), str(y + 671), "click", "1")
    wait_for("the open journal row", lambda: any("/*frMain003*/" in t for t in ctl.batches()), 10, pid, 0.05)
    wait_for("the form to close", lambda: form not in visible(FORM_NAME), 10, pid, 0.05)


def cmd_quit(args):
    """quit <pid> <timeout>: "Ukončit" from the tray menu; prints the seconds until the process ended."""
    pid, timeout = int(args[0]), float(args[1])
    icon = wait_for("the tray icon", tray_icon, 20, pid)
    before = set(int(w) for w in run("xdotool", "search", "--onlyvisible", "--classname", "^korvitan$").split())
    run("xdotool", "mousemove", str(icon[1]), str(icon[2]), "click", "3")
    menu = wait_for("the tray menu", lambda: [int(w) for w in run(
        "xdotool", "search", "--onlyvisible", "--classname", "^korvitan$").split() if int(w) not in before], 10, pid, 0.02)
    time.sleep(0.2)
    run("xdotool", "key", "Up")  # "Ukončit" is the last entry
    time.sleep(0.1)
    t0 = time.time()
    run("xdotool", "key", "Return")
    wait_for("the program to end", lambda: not alive(pid), timeout, None, 0.01)
    print("%.3f" % (time.time() - t0))


try:
    {"ctl": cmd_ctl, "signin": cmd_signin, "open": cmd_open, "close": cmd_close, "cycles": cmd_cycles,
     "start-task": cmd_start_task, "quit": cmd_quit}[sys.argv[1]](sys.argv[2:])
except Fail as e:
    print("drive: %s" % e, file=sys.stderr)
    sys.exit(1)
PY
}

bench_cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
bench_rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
# Resident memory split: anonymous pages (heap, stacks) and pages of mapped files (code, fonts),
# which the first use of a library reads in once and the system can drop again.
bench_rss_anon_kb() { awk '/^RssAnon:/ {print $2}' "/proc/$1/status"; }
bench_rss_file_kb() { awk '/^(RssFile|RssShmem):/ {k += $2} END {print k}' "/proc/$1/status"; }

# Opens an open journal row for the demo user, as the task entry form's "Zahájit" would write it
# (order 102, its organisation, activity 1).
bench_insert_open_task() {
  bench_drive ctl "sql INSERT INTO GTabExtEvidenceUkolu(Akce, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, TypCinnosti, Dokonceno, Poznamka, Autor, DatumPor) VALUES(10, 12, NULL, 3, NULL, NULL, 1, 0, NULL, N'demo', GETDATE())" >/dev/null
}

if [ -n "${KORVITAN_BENCH_LIB:-}" ]; then return 0; fi

# ------------------------------------------------------------------------------------------------

build=$(cd "${1:-$KORVITAN_ROOT/build}" 2>/dev/null && pwd) || bench_die "no build directory ${1:-build/}"
exe="$build/src/app/korvitan"
sim="$build/tools/mssql-sim/server/mssql-sim"
[ -x "$exe" ] || bench_die "$exe missing: build first (scripts/setup.sh's korvitan_build or cmake --build)"
[ -x "$sim" ] || bench_die "$sim missing: build first"
for tool in Xvfb trayer xdotool xwininfo iconv; do command -v "$tool" >/dev/null || bench_die "$tool missing (scripts/setup.sh)"; done
idle=${KORVITAN_BENCH_IDLE:-60}
cycles=${KORVITAN_BENCH_CYCLES:-50}
selection=${KORVITAN_BENCH_SELECTION:-1}  # 0: the task entry form alone

trap bench_cleanup EXIT
trap 'exit 130' INT TERM
bench_start_display
bench_start_sim "$sim"
bench_install_app "$exe"
bench_write_driver
hz=$(getconf CLK_TCK)

step() { echo "... $*" >&2; }

# 1. First start on an empty database: the program creates its journal table.
step "first start (creates the journal table)"
bench_start_app /L demo /P demo /N
read -r first_icon first_user < <(bench_drive signin "$BENCH_APP_PID" "$BENCH_T0" 60 1) || bench_die "the first start did not sign in"
read -r quit_s < <(bench_drive quit "$BENCH_APP_PID" 30) || bench_die "\"Ukončit\" did not end the program"
bench_forget_pid "$BENCH_APP_PID"

# 2. Usual starts with a running task (the open row written beforehand, as "Zahájit" writes it;
#    "Ukončit" closes it, so it is written again before each start). The last one carries on.
step "3 usual starts with a running task"
icons=()
users=()
for run in 1 2 3; do
  bench_insert_open_task
  bench_drive ctl "log clear" >/dev/null
  bench_start_app /L demo /P demo /N
  pid=$BENCH_APP_PID
  read -r icon_s user_s < <(bench_drive signin "$pid" "$BENCH_T0" 60 0) || bench_die "the program did not sign in"
  icons+=("$icon_s")
  users+=("$user_s")
  [ "$run" = 3 ] && break
  bench_drive quit "$pid" 30 >/dev/null || bench_die "\"Ukončit\" did not end the program"
  bench_forget_pid "$pid"
done
sleep 2  # let the info window and the first tray hint settle
rss_signin=$(bench_rss_kb "$pid")
anon_signin=$(bench_rss_anon_kb "$pid")
file_signin=$(bench_rss_file_kb "$pid")

step "idle for $idle s"
ticks0=$(bench_cpu_ticks "$pid")
t0=$EPOCHREALTIME
sleep "$idle"
ticks1=$(bench_cpu_ticks "$pid")
t1=$EPOCHREALTIME
cpu_pct=$(awk -v d="$((ticks1 - ticks0))" -v hz="$hz" -v a="$t0" -v b="$t1" 'BEGIN {printf "%.2f", 100 * d / hz / (b - a)}')
rss_idle=$(bench_rss_kb "$pid")

step "task entry form for the running task"
opens=()
batches=()
for _ in 1 2 3; do
  read -r s n < <(bench_drive open "$pid") || bench_die "the task entry form did not open"
  opens+=("$s")
  batches+=("$n")
  bench_drive close "$pid" || bench_die "Esc did not close the task entry form"
  sleep 0.5
done
rss_first=$(bench_rss_kb "$pid")

step "$cycles times the task entry form and the selection dialog"
read -r -a rss_trace < <(bench_drive cycles "$pid" "$cycles" "$selection") ||
  bench_die "the forms could not be opened and closed $cycles times"
sleep 1
rss_after=$(bench_rss_kb "$pid")
# Fewer than 10 cycles (KORVITAN_BENCH_CYCLES) leave no trace point: the end stands for all.
[ ${#rss_trace[@]} -gt 0 ] || rss_trace=("$rss_after")
anon_after=$(bench_rss_anon_kb "$pid")
file_after=$(bench_rss_file_kb "$pid")
read -r quit2_s < <(bench_drive quit "$pid" 30) || bench_die "\"Ukončit\" did not end the program"
bench_forget_pid "$pid"
bench_drive ctl log | grep -q 'frMain002' || bench_die "\"Ukončit\" did not write the closing row"

ms() { awk -v s="$1" 'BEGIN {printf "%.0f ms", s * 1000}'; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f MB", k / 1024}'; }
growth_kb=$((rss_after - rss_signin))
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
median_open=$(median "${opens[@]}")
verdict() { if [ "$1" = 1 ]; then echo "met"; else echo "MISSED"; fi; }
cpu_ok=$(awk -v c="$cpu_pct" 'BEGIN {print (c < 0.1) ? 1 : 0}')
# Memory goal: no growth in steady state. Qt fills its caches and maps code and fonts on first use,
# so the resident figure is judged from the 10th cycle on; the heap is judged from the sign-in.
steady_kb=$((rss_trace[${#rss_trace[@]} - 1] - rss_trace[0]))
steady_ok=$((steady_kb <= 512 ? 1 : 0))
anon_growth_kb=$((anon_after - anon_signin))
anon_ok=$((anon_growth_kb <= 2048 ? 1 : 0))

echo
echo "Korvitan $(basename "$build")  $(date '+%Y-%m-%d %H:%M')  $(nproc) cores, Xvfb + trayer, mssql-sim (loopback, demo data)"
fmt="%-58s %-22s %s\n"
printf "$fmt" "measure" "figure" "goal"
printf "$fmt" "----------------------------------------------------------" "----------------------" "--------------------"
printf "$fmt" "start-up, first (creates the journal): tray icon shown" "$(ms "$first_icon")" "(none set)"
printf "$fmt" "start-up, first: signed in" "$(ms "$first_user")" "(none set)"
printf "$fmt" "start-up, usual: tray icon shown (median of 3)" "$(ms "$(median "${icons[@]}")")" "(none set)"
printf "$fmt" "start-up, usual: signed in (median of 3)" "$(ms "$(median "${users[@]}")")" "(none set)"
printf "$fmt" "  each of the 3 sign-ins" "$(for v in "${users[@]}"; do ms "$v"; echo -n ' '; done)" ""
printf "$fmt" "task entry form for a running task: shown (median of 3)" "$(ms "$median_open")" "(none set)"
printf "$fmt" "  each of the 3 opens" "$(for s in "${opens[@]}"; do ms "$s"; echo -n ' '; done)" ""
printf "$fmt" "  round trips (SQL batches) per open" "${batches[*]}" "(none set)"
printf "$fmt" "CPU, ${idle} s after sign-in, a task running (one core)" "${cpu_pct} %" "< 0.1 %: $(verdict "$cpu_ok")"
printf "$fmt" "VmRSS after sign-in" "$(mb "$rss_signin")" ""
printf "$fmt" "VmRSS after the idle period" "$(mb "$rss_idle")" ""
printf "$fmt" "VmRSS after the first 3 opens of the form" "$(mb "$rss_first")" ""
what="form + selection dialog"
[ "$selection" = 1 ] || what="task entry form"
printf "$fmt" "VmRSS after $cycles x ($what)" "$(mb "$rss_after")" ""
printf "$fmt" "  growth since sign-in" "$(awk -v k="$growth_kb" 'BEGIN {printf "%+.1f MB", k / 1024}')" ""
printf "$fmt" "  of it anonymous (heap) / file pages (code, fonts)" "$(awk -v a="$anon_growth_kb" -v f="$((file_after - file_signin))" 'BEGIN {printf "%+.1f / %+.1f MB", a / 1024, f / 1024}')" "anon <= 2 MB: $(verdict "$anon_ok")"
printf "$fmt" "  every 10 cycles" "$(for k in "${rss_trace[@]}"; do mb "$k"; echo -n ' '; done)" ""
printf "$fmt" "  steady state: end of cycle 10 to end of cycle $cycles" "$(awk -v k="$steady_kb" 'BEGIN {printf "%+.2f MB", k / 1024}')" "<= 0.5 MB: $(verdict "$steady_ok")"
printf "$fmt" "  growth over the $cycles cycles alone" "$(awk -v k="$((rss_after - rss_first))" 'BEGIN {printf "%+.1f MB", k / 1024}')" ""
printf "$fmt" "\"Ukončit\" until the process ended (first start / last)" "$(ms "$quit_s") / $(ms "$quit2_s")" ""

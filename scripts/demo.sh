#!/usr/bin/env bash
# Installs what is missing, builds, starts the database simulator with the demo data and the
# program signed in as the demo user. Without a display it starts a virtual one with a tray.
# Ctrl+C ends everything.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

build="$KORVITAN_ROOT/build"
korvitan_install_packages
korvitan_build "$build"

run="$build/demo"
mkdir -p "$run"
pids=()
# Newest first: the program writes the running task's closing row while the simulator and the
# display are still there.
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT INT TERM

if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:87
  # -noreset: the probe below must not leave a resetting server for the tray host to connect to.
  Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp -noreset >"$run/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  echo "No display: the program runs on the virtual display $DISPLAY."
  echo "  Look at it with:  DISPLAY=$DISPLAY import -window root $run/screen.png"
fi
if ! xdotool search --classname trayer >/dev/null 2>&1 && [ "$DISPLAY" = ":87" ]; then
  trayer --edge top --align right --widthtype request --height 24 >"$run/trayer.log" 2>&1 &
  pids+=($!)
fi
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

sim="$build/tools/mssql-sim/server/mssql-sim"
rm -f "$run"/demo.db*  # a fresh demo database every time
"$sim" --port 0 --control-port 0 --db "$run/demo.db" --seed "$KORVITAN_ROOT/tools/mssql-sim/data/demo.sql" \
  >"$run/sim.out" 2>"$run/sim.log" &
pids+=($!)
for _ in $(seq 100); do grep -q 'listening' "$run/sim.out" && break; sleep 0.1; done
port=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' "$run/sim.out")
[ -n "$port" ] || { echo "The database simulator did not start:" >&2; cat "$run/sim.log" >&2; exit 1; }

exe_dir="$build/src/app"
korvitan_write_demo_ini "$exe_dir/Korvitan.ini" "$port"
echo "Database simulator on 127.0.0.1,$port (login demo / demo). The program is in the tray; Ctrl+C ends."
"$exe_dir/korvitan" /L demo /P demo &
pids+=($!)
wait "${pids[-1]}"

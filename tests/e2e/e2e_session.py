"""What the end-to-end scenarios share: a virtual display with a session bus of its own and a tray
host, the simulator with the demo data, the real program signed in as demo, xdotool at the
keyboard and mouse, isql for the journal as the database holds it.

Everything a session starts runs on its own display and ports and is ended on the way out, also
when the test itself is killed.
"""

import argparse
import contextlib
import ctypes
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

TOOLS = ("Xvfb", "dbus-daemon", "trayer", "xdotool", "import", "isql")
APP_TITLE = "Korvitan - morvadel"
INFO_TITLE = "Informační okno - morvadel"
SELECTION_SUFFIX = " - Výběr"

# A bus for the session alone: nothing of the machine's own desktop, and no service started on
# demand (an accessibility bus, for one, would outlive the test).
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

_libc = ctypes.CDLL(None, use_errno=True)
PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # A child outlives a killed test otherwise (ctest kills on time-out without a chance to clean up).
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Failure(Exception):
    pass


def log(msg):
    print(f"[{time.strftime('%H:%M:%S')}] {msg}", flush=True)


def wait_for(what, probe, timeout=20.0, interval=0.1):
    """Polls probe() until it returns something truthy; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class Session:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix="korvitan-e2e-")
        self.procs = []  # (name, Popen), ended in reverse order
        self.env = dict(os.environ)
        self.env.pop("QT_QPA_PLATFORM", None)  # the tests' offscreen setting must not reach the program
        self.env.pop("WAYLAND_DISPLAY", None)
        xdg = os.path.join(self.tmp, "xdg")
        os.mkdir(xdg, 0o700)
        self.env["XDG_RUNTIME_DIR"] = xdg
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.tmp, "config")  # window places stay in the session
        self.env["XDG_STATE_HOME"] = os.path.join(self.tmp, "state")  # and so does the running task's record
        self.shots = args.screenshots
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)
            with contextlib.suppress(FileNotFoundError):
                os.remove(os.path.join(self.shots, "failure.png"))  # from an earlier run
        self.control = None
        self.korvitan = None

    # --- processes -------------------------------------------------------------------------------

    def start(self, name, cmd, **kw):
        out = open(os.path.join(self.tmp, name + ".log"), "wb")
        proc = subprocess.Popen(cmd, env=self.env, stdout=kw.pop("stdout", out), stderr=out,
                                stdin=subprocess.DEVNULL, preexec_fn=_die_with_parent, **kw)
        out.close()
        self.procs.append((name, proc))
        return proc

    def stop_all(self):
        for name, proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    log(f"{name} ignored SIGTERM; killing it")
                    proc.kill()
                    proc.wait()
        if self.control:
            self.control.close()

    def dump_logs(self):
        for name, _ in self.procs:
            path = os.path.join(self.tmp, name + ".log")
            if os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()[-3000:]
                if text.strip():
                    print(f"--- {name}.log (end) ---\n{text}", flush=True)

    def start_display(self, xembed_tray=True):
        """Xvfb, the session bus and, unless told otherwise, trayer as the XEmbed tray host."""
        # A number of our own choosing: Xvfb takes its lock file /tmp/.X<n>-lock atomically before it
        # listens, so a parallel test can't share the number. (-displayfd's own scan takes no lock, and
        # a server that gives a number up again removes the socket another one is listening on.)
        for _ in range(20):
            number = random.randrange(100, 1000)
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            # -noreset: when our probe's connection closes, a resetting server would refuse the next one.
            xvfb = self.start("xvfb", ["Xvfb", f":{number}", "-screen", "0", "1280x800x24",
                                       "-nolisten", "tcp", "-noreset"])
            if self._display_is_ours(number, xvfb):
                break
            self.procs.pop()
            if xvfb.poll() is None:
                xvfb.kill()
            xvfb.wait()
        else:
            raise Failure("Xvfb found no free display")
        self.env["DISPLAY"] = f":{number}"
        log(f"display {self.env['DISPLAY']}")
        self.start_session_bus()
        if not xembed_tray:
            return
        self.start("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                              "--height", "24"])
        wait_for("the tray host", lambda: self.xdotool("search", "--class", "trayer"))

    def _display_is_ours(self, number, xvfb):
        """Waits until xvfb holds display number; False when it lost the number to another server."""
        env = dict(self.env, DISPLAY=f":{number}")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if xvfb.poll() is not None:
                return False
            with contextlib.suppress(OSError, ValueError):
                with open(f"/tmp/.X{number}-lock") as f:
                    owner = int(f.read().strip())
                if owner != xvfb.pid:
                    return False
                if subprocess.run(["xdotool", "getdisplaygeometry"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0:
                    return True
            time.sleep(0.05)
        return False

    def start_session_bus(self):
        # Without one of our own the program would find the desktop's bus of whoever runs the tests,
        # and with it maybe a StatusNotifierItem tray in place of ours.
        config = os.path.join(self.tmp, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(socket=os.path.join(self.tmp, "bus")))
        out_path = os.path.join(self.tmp, "bus.address")
        with open(out_path, "wb") as out:
            bus = self.start("dbus", ["dbus-daemon", "--nofork", f"--config-file={config}", "--print-address=1"],
                             stdout=out)

        def address():
            if bus.poll() is not None:
                raise Failure("the session bus ended at start")
            with open(out_path) as f:
                return f.read().strip()

        self.env["DBUS_SESSION_BUS_ADDRESS"] = wait_for("the session bus", address)

    def start_simulator(self):
        out_path = os.path.join(self.tmp, "sim.out")
        with open(out_path, "wb") as out:
            self.start("sim", [self.args.sim, "--port", "0", "--control-port", "0", "--db", ":memory:",
                               "--seed", self.args.seed], stdout=out)

        def ports():
            with open(out_path) as f:
                m = re.search(r"listening port=(\d+) control=(\d+)", f.read())
            if not m and self.procs[-1][1].poll() is not None:
                raise Failure("the simulator ended at start")
            return m and (int(m.group(1)), int(m.group(2)))

        self.port, control = wait_for("the simulator", ports)
        self.control = socket.create_connection(("127.0.0.1", control), timeout=10)
        self.control_io = self.control.makefile("rw", encoding="utf-8", newline="\n")
        log(f"simulator on port {self.port}, control {control}")

    def control_command(self, line):
        self.control_io.write(line + "\n")
        self.control_io.flush()
        lines = []
        while True:
            reply = self.control_io.readline()
            if not reply:
                raise Failure("the simulator closed its control port")
            reply = reply.rstrip("\n")
            if reply == "ok":
                return lines
            if reply.startswith("error"):
                raise Failure(f"control command {line!r}: {reply}")
            lines.append(reply)

    def batches(self):
        """The SQL batches the simulator received, texts unescaped enough to search in."""
        texts = []
        for line in self.control_command("log"):
            parts = line.split("\t", 3)
            if len(parts) == 4:
                texts.append(parts[3].replace("\\r", "\r").replace("\\n", "\n").replace("\\t", "\t")
                             .replace("\\\\", "\\"))
        return texts

    def clear_batch_log(self):
        """Empties the simulator's batch log, first keeping its batches when KORVITAN_E2E_BATCHES
        names a folder: there every batch of the scenario lands in <scenario>.sql, to compare the
        statements of two builds."""
        if os.environ.get("KORVITAN_E2E_BATCHES"):
            self.recorded_batches = getattr(self, "recorded_batches", []) + self.batches()
        self.control_command("log clear")

    def write_recorded_batches(self):
        folder = os.environ.get("KORVITAN_E2E_BATCHES")
        if not folder or not self.control:
            return
        self.clear_batch_log()
        os.makedirs(folder, exist_ok=True)
        name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
        with open(os.path.join(folder, name + ".sql"), "w", encoding="utf-8", newline="") as f:
            for text in self.recorded_batches:
                f.write(text + "\n-- end of batch\n")

    def batch_containing(self, needle):
        return next((b for b in self.batches() if needle in b), None)

    def start_program(self):
        """Starts the program signed in as demo, without opening the task entry form (/N)."""
        folder = os.path.join(self.tmp, "app")
        exe = os.path.join(folder, "korvitan")
        if not os.path.exists(exe):
            os.mkdir(folder)
            shutil.copy2(self.args.korvitan, exe)
        # A Czech workstation writes the INI file in its ANSI code page.
        ini = (f"[Pripojeni]\r\nServer=127.0.0.1,{self.port}\r\nDBName=KorvitanDemo\r\n\r\n"
               "[TypyCinnosti_0]\r\n1=Montáž\r\n2=Oprava\r\n3=Analýza\r\n4=Vývoj\r\n5=Porada\r\n"
               + getattr(self, "extra_ini", ""))
        with open(os.path.join(folder, "Korvitan.ini"), "wb") as f:
            f.write(ini.encode("cp1250"))
        # The sign-in is recognised by its batches: only this start's may count.
        self.clear_batch_log()
        self.korvitan = self.start("korvitan", [exe, "/L", "demo", "/P", "demo", "/N"], cwd=folder)
        self.started_programs = getattr(self, "started_programs", 0) + 1

    # --- X ---------------------------------------------------------------------------------------

    def xdotool(self, *args, check=False):
        r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=30)
        if check and r.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)}: {r.stderr.strip()}")
        return r.stdout.strip() if r.returncode == 0 else ""

    def windows(self):
        """The program's mapped windows: id -> (name, x, y, width, height)."""
        found = {}
        for wid in self.xdotool("search", "--onlyvisible", "--class", "korvitan").split():
            geometry = dict(re.findall(r"(\w+)=(\d+)", self.xdotool("getwindowgeometry", "--shell", wid)))
            if not geometry:
                continue  # gone in between
            found[wid] = (self.xdotool("getwindowname", wid), int(geometry["X"]), int(geometry["Y"]),
                          int(geometry["WIDTH"]), int(geometry["HEIGHT"]))
        return found

    def window_named(self, predicate):
        return next((wid for wid, w in self.windows().items() if predicate(w)), None)

    def key(self, *keys):
        self.xdotool("key", "--delay", "60", *keys, check=True)

    def screenshot(self, name, window="root", crop=None):
        if not self.shots:
            return
        cmd = ["import", "-window", window]
        if crop:
            cmd += ["-crop", crop, "+repage"]
        path = os.path.join(self.shots, name)
        subprocess.run(cmd + [path], env=self.env, check=True, timeout=30, capture_output=True)
        log(f"screenshot {path}")

    # --- steps shared by the scenarios -----------------------------------------------------------

    def program_alive(self):
        if self.korvitan.poll() is not None:
            raise Failure(f"the program ended early with exit code {self.korvitan.returncode}")

    def wait_signed_in(self):
        """Waits for the tray icon and the sign-in (the open task read); returns the icon's window."""
        # The icon is a small window of the program's inside the tray.
        def tray_icon():
            self.program_alive()
            return self.window_named(lambda w: w[3] <= 64 and w[4] <= 64 and w[2] < 64)

        icon = wait_for("the tray icon", tray_icon, timeout=30)
        self.wait_sign_in()
        return icon

    def wait_sign_in(self):
        wait_for("the sign-in",
                 lambda: self.program_alive() or self.batch_containing("FROM GTabExtEvidenceUkolu G"), timeout=30)

    def task_form(self):
        """The task entry form's window, or None."""
        self.program_alive()
        return self.window_named(lambda w: w[0].startswith(APP_TITLE) and w[3] >= 400)

    def focus(self, form):
        self.xdotool("mousemove", "0", "799")  # away from the icon: no tooltip in the pictures
        self.xdotool("windowfocus", "--sync", form, check=True)
        wait_for("the form's keyboard focus", lambda: self.xdotool("getwindowfocus") == form, timeout=5)
        return form

    def open_task_form(self, icon):
        """A double click on the tray icon; returns the task entry form with the keyboard focus."""
        _, ix, iy, iw, ih = self.windows()[icon]
        form = None
        for _attempt in range(3):
            self.xdotool("mousemove", "--sync", str(ix + iw // 2), str(iy + ih // 2), check=True)
            self.xdotool("click", "--repeat", "2", "--delay", "80", "1", check=True)
            try:
                form = wait_for("the task entry form", self.task_form, timeout=8)
                break
            except Failure:
                log("no form after the double click; again")
        if not form:
            raise Failure("a double click on the tray icon did not open the task entry form")
        return self.focus(form)

    def wait_closed(self, form):
        wait_for("the task entry form to close", lambda: self.program_alive() or form not in self.windows(),
                 timeout=10)

    def wait_exit(self, timeout):
        """The program's exit code; fails when it is still running after timeout seconds."""
        try:
            return self.korvitan.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {timeout} s later")

    def query(self, sql):
        """Rows of a query through the real ODBC driver; isql -e sends it as a plain batch."""
        connection = (f"DRIVER={{FreeTDS}};SERVER=127.0.0.1;PORT={self.port};UID=demo;PWD=demo;"
                      "DATABASE=KorvitanDemo;TDS_Version=7.4;ClientCharset=UTF-8")
        r = subprocess.run(["isql", "-k", connection, "-b", "-e", "-x0x09"], input=sql + "\n", env=self.env,
                           capture_output=True, text=True, timeout=30)
        if r.returncode != 0 or "ERROR" in r.stdout:
            raise Failure(f"isql: {r.stdout}{r.stderr}")
        return [line.split("\t") for line in r.stdout.splitlines() if line.strip()]


def run_main(session_class, description):
    """Command line, tool check, clean-up and exit code shared by the scenarios."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--korvitan", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--seed", required=True)
    parser.add_argument("--screenshots")
    args = parser.parse_args()

    missing = [t for t in getattr(session_class, "TOOLS", TOOLS) if not shutil.which(t)]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/setup.sh installs them)")
        return 77

    # SIGTERM (ctest, Ctrl+C in a shell) takes the same way out as a failure: clean up first.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    session = session_class(args)
    ok = False
    try:
        session.run()
        session.write_recorded_batches()
        ok = True
    except Failure as e:
        log(f"FAILED: {e}")
        if "DISPLAY" in session.env:
            with contextlib.suppress(Exception):
                for wid, w in session.windows().items():
                    print(f"  window {wid}: {w}", flush=True)
        if session.shots and "DISPLAY" in session.env:
            try:
                session.screenshot("failure.png")
            except Exception:  # noqa: BLE001 - the failure itself is what matters
                pass
    finally:
        session.stop_all()
        if ok:
            shutil.rmtree(session.tmp, ignore_errors=True)
        else:
            session.dump_logs()
            print(f"files kept in {session.tmp}", flush=True)
    return 0 if ok else 1

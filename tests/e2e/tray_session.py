#!/usr/bin/python3
"""The program as a user meets it: the real executable on a virtual display with a tray host,
signed in to the simulator with the demo data, driven by xdotool.

Usage: tray_session.py --korvitan EXE --sim EXE --seed demo.sql [--screenshots DIR]

Exits 0 on success, 77 when a needed tool is missing (ctest reports a skip), 1 on failure.
Everything it starts runs on its own display and ports and is ended on the way out, also when
the test itself is killed.
"""

import argparse
import contextlib
import ctypes
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

TOOLS = ("Xvfb", "trayer", "xdotool", "import", "isql")
APP_TITLE = "Korvitan - morvadel"
INFO_TITLE = "Informační okno - morvadel"
SELECTION_SUFFIX = " - Výběr"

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

    def start_display(self):
        # -displayfd lets Xvfb pick a free display number itself, race-free against parallel tests.
        r, w = os.pipe()
        self.start("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                   pass_fds=(w,))
        os.close(w)
        number = b""
        xvfb = self.procs[-1][1]
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise Failure("Xvfb did not report its display")
            if select.select([r], [], [], 0.1)[0]:
                chunk = os.read(r, 16)
                if not chunk:
                    raise Failure("Xvfb ended without a display")
                number += chunk
            elif xvfb.poll() is not None:
                raise Failure("Xvfb ended at start")
        os.close(r)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        log(f"display {self.env['DISPLAY']}")
        self.start("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                              "--height", "24"])
        wait_for("the tray host", lambda: self.xdotool("search", "--class", "trayer"))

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

    def batch_containing(self, needle):
        return next((b for b in self.batches() if needle in b), None)

    def start_program(self):
        folder = os.path.join(self.tmp, "app")
        os.mkdir(folder)
        exe = os.path.join(folder, "korvitan")
        shutil.copy2(self.args.korvitan, exe)
        # A Czech workstation writes the INI file in its ANSI code page.
        ini = (f"[Pripojeni]\r\nServer=127.0.0.1,{self.port}\r\nDBName=KorvitanDemo\r\n\r\n"
               "[TypyCinnosti_0]\r\n1=Montáž\r\n2=Oprava\r\n3=Analýza\r\n4=Vývoj\r\n5=Porada\r\n")
        with open(os.path.join(folder, "Korvitan.ini"), "wb") as f:
            f.write(ini.encode("cp1250"))
        self.korvitan = self.start("korvitan", [exe, "/L", "demo", "/P", "demo", "/N"], cwd=folder)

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

    # --- the user's steps --------------------------------------------------------------------------

    def run(self):
        self.start_display()
        self.start_simulator()
        self.start_program()

        def program_alive():
            if self.korvitan.poll() is not None:
                raise Failure(f"the program ended early with exit code {self.korvitan.returncode}")

        # The icon is a small window of the program's inside the tray; signed in once the open task was read.
        def tray_icon():
            program_alive()
            return self.window_named(lambda w: w[3] <= 64 and w[4] <= 64 and w[2] < 64)

        icon = wait_for("the tray icon", tray_icon, timeout=30)
        _, ix, iy, iw, ih = self.windows()[icon]
        log(f"tray icon at {ix},{iy} {iw}x{ih}")
        wait_for("the sign-in", lambda: program_alive() or self.batch_containing("FROM GTabExtEvidenceUkolu G"),
                 timeout=30)
        self.screenshot("tray.png", crop=f"120x26+{1280 - 120}+0")

        # A double click on the icon opens the task entry form.
        def task_form():
            program_alive()
            return self.window_named(lambda w: w[0].startswith(APP_TITLE) and w[3] >= 400)

        form = None
        for _attempt in range(3):
            self.xdotool("mousemove", "--sync", str(ix + iw // 2), str(iy + ih // 2), check=True)
            self.xdotool("click", "--repeat", "2", "--delay", "80", "1", check=True)
            try:
                form = wait_for("the task entry form", task_form, timeout=8)
                break
            except Failure:
                log("no form after the double click; again")
        if not form:
            raise Failure("a double click on the tray icon did not open the task entry form")
        log(f"task entry form {form}")
        self.xdotool("mousemove", "0", "799")  # away from the icon: no tooltip in the pictures
        self.xdotool("windowfocus", "--sync", form, check=True)
        wait_for("the form's keyboard focus", lambda: self.xdotool("getwindowfocus") == form, timeout=5)
        self.screenshot("task_form.png", window=form)

        # Tab leads from the list of recent tasks to the order number; Ctrl+Enter opens the selection.
        self.key("Tab", "ctrl+Return")
        dialog = wait_for("the selection dialog",
                          lambda: self.window_named(lambda w: SELECTION_SUFFIX in w[0]), timeout=10)
        self.screenshot("selection_dialog.png", window=dialog)
        self.key("Escape")
        wait_for("the selection dialog to close",
                 lambda: not self.window_named(lambda w: SELECTION_SUFFIX in w[0]), timeout=10)
        self.xdotool("windowfocus", "--sync", form, check=True)

        # An order number typed and the field left: the order and its receiving organisation resolve.
        self.control_command("log clear")
        self.xdotool("type", "--delay", "60", "102", check=True)
        self.key("Tab")
        wait_for("the order number looked up", lambda: self.batch_containing("CisloZakazky=N'102'"), timeout=10)
        wait_for("the order's name read", lambda: self.batch_containing("WHERE Z.ID=12 "), timeout=10)
        wait_for("the receiving organisation read", lambda: self.batch_containing("FROM TabCisOrg WHERE ID=3"),
                 timeout=10)

        # The activity: Alt+T goes to it; the typed name is completed when the field is left.
        self.key("alt+t", "ctrl+a")
        self.xdotool("type", "--delay", "60", "Oprava", check=True)
        self.key("Tab")  # on to "Zahájit"
        time.sleep(0.3)  # let the form repaint before the picture
        self.screenshot("task_form_filled.png", window=form)

        # "Zahájit" writes the open row and closes the form.
        self.key("space")
        row = wait_for("the open row (/*frMain003*/)", lambda: self.batch_containing("/*frMain003*/"), timeout=10)
        values = re.search(r"VALUES\((.*)\)", row)
        if not values:
            raise Failure(f"unexpected open-row batch:\n{row}")
        fields = [v.strip() for v in values.group(1).split(",")]
        expected = {"Akce": ("10", 0), "IDZakazka": ("12", 1), "IDKmenZbozi": ("NULL", 2), "IDOrg": ("3", 3),
                    "TypCinnosti": ("2", 6), "Dokonceno": ("0", 7)}
        wrong = {k: fields[i] for k, (v, i) in expected.items() if fields[i] != v}
        if wrong:
            raise Failure(f"the open row has unexpected values {wrong}:\n{row}")
        log(f"open row written: VALUES({values.group(1)})")
        wait_for("the task entry form to close", lambda: program_alive() or form not in self.windows(), timeout=10)

        info = wait_for("the info window", lambda: self.window_named(lambda w: w[0].startswith(INFO_TITLE)),
                        timeout=10)
        time.sleep(0.5)  # it repaints with the task on its own timer
        self.screenshot("info_window.png", window=info)

        # "Ukončit" in the tray menu writes the closing row and ends the program.
        before = set(self.windows())
        self.xdotool("mousemove", "--sync", str(ix + iw // 2), str(iy + ih // 2), check=True)
        self.xdotool("click", "3", check=True)
        # New and tall: the menu, not the icon's tooltip.
        menu = wait_for("the tray menu",
                        lambda: next((wid for wid, w in self.windows().items() if wid not in before and w[4] >= 100),
                                     None), timeout=10)
        _, mx, my, mw, mh = self.windows()[menu]
        self.screenshot("tray_menu.png", crop=f"{max(mw + 40, 260)}x{my + mh + 10}+{1280 - max(mw + 40, 260)}+0")
        # From no item, Up selects the last one: "Ukončit". Keys that come before the menu has the
        # keyboard are lost, so press again while the menu stays open.
        for attempt in range(3):
            self.key("Up", "Return")
            try:
                wait_for("the closing row (/*frMain002*/)", lambda: self.batch_containing("/*frMain002*/"),
                         timeout=5 if attempt < 2 else 15)
                break
            except Failure:
                if attempt == 2 or self.korvitan.poll() is not None or menu not in self.windows():
                    raise
                log("the menu is still open; Up and Return again")
        try:
            code = self.korvitan.wait(timeout=15)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end after Ukončit")
        if code != 0:
            raise Failure(f"the program ended with exit code {code}")
        log("closing row written; the program ended with 0")

        # The journal as the database holds it: the open row and its closing row, linked both ways.
        rows = self.query("SELECT ID, IDKolegy, Akce, IDZakazka, IDOrg, TypCinnosti, Dokonceno, Autor "
                          "FROM GTabExtEvidenceUkolu ORDER BY ID")
        expected = [["1", "2", "10", "12", "3", "2", "0", "demo"], ["2", "1", "11", "12", "3", "2", "0", "demo"]]
        if rows != expected:
            raise Failure(f"the journal holds {rows}, expected {expected}")
        log(f"journal: {rows}")

    def query(self, sql):
        """Rows of a query through the real ODBC driver; isql -e sends it as a plain batch."""
        connection = (f"DRIVER={{FreeTDS}};SERVER=127.0.0.1;PORT={self.port};UID=demo;PWD=demo;"
                      "DATABASE=KorvitanDemo;TDS_Version=7.4;ClientCharset=UTF-8")
        r = subprocess.run(["isql", "-k", connection, "-b", "-e", "-x0x09"], input=sql + "\n", env=self.env,
                           capture_output=True, text=True, timeout=30)
        if r.returncode != 0 or "ERROR" in r.stdout:
            raise Failure(f"isql: {r.stdout}{r.stderr}")
        return [line.split("\t") for line in r.stdout.splitlines() if line.strip()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--korvitan", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--seed", required=True)
    parser.add_argument("--screenshots")
    args = parser.parse_args()

    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (scripts/setup.sh installs them)")
        return 77

    # SIGTERM (ctest, Ctrl+C in a shell) takes the same way out as a failure: clean up first.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    session = Session(args)
    ok = False
    try:
        session.run()
        ok = True
    except Failure as e:
        log(f"FAILED: {e}")
        if "DISPLAY" in session.env:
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


if __name__ == "__main__":
    sys.exit(main())

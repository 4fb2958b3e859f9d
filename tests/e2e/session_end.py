#!/usr/bin/python3
"""How the program ends when nobody presses "Ukončit": signals, a crash, a server out of reach,
the display going away at log-off. A running task must get its closing row whenever the server
can be reached, and the program must not hang when it cannot.

Usage: session_end.py --korvitan EXE --sim EXE --seed demo.sql [--screenshots DIR]

Exits 0 on success, 77 when a needed tool is missing (ctest reports a skip), 1 on failure.
"""

import signal
import sys
import time

from e2e_session import Failure, Session, log, run_main, wait_for

# A connect attempt gives up after 5 s; the program may take that long, plus its own start of the
# ending, when the server is out of reach.
CONNECT_TIMEOUT = 5.0


class SessionEnd(Session):
    def run(self):
        self.start_display()
        self.start_simulator()

        # Nothing running: the signal just ends the program (this first start creates the journal).
        self.start_signed_in()
        self.korvitan.send_signal(signal.SIGTERM)
        self.expect_exit(0, 10)
        self.expect_journal([])

        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            opened = self.seed_open_row()
            self.start_signed_in()
            self.end_by(sig, opened, f"after {sig.name}")

        self.crash_then_restart()
        self.end_with_the_form_open()
        self.end_during_pause()
        self.server_out_of_reach()
        self.display_goes_away()  # last: it takes the display with it

    # --- scenarios ---------------------------------------------------------------------------------

    def crash_then_restart(self):
        """Killed outright, the task stays open; a start moments later takes it up as the running
        task without a question, so that ending this one closes it."""
        opened = self.seed_open_row()
        self.start_signed_in()
        self.korvitan.kill()
        self.expect_exit(-signal.SIGKILL, 5)
        if self.open_rows() != [opened]:
            raise Failure(f"after SIGKILL the open rows are {self.open_rows()}, expected [{opened}]")
        self.start_signed_in()
        self.end_by(signal.SIGTERM, opened, "after SIGKILL and a new start")

    def end_with_the_form_open(self):
        """Shutdown while the task entry form waits for the user: its modal loop ends too."""
        opened = self.seed_open_row()
        self.open_task_form(self.start_signed_in())
        self.end_by(signal.SIGTERM, opened, "after SIGTERM with the task entry form open")

    def end_during_pause(self):
        """A task started and interrupted in the task entry form: the closing row leaves the running
        pause out of the net time."""
        icon = self.start_signed_in()
        opened = self.start_task(icon)
        started = time.monotonic()

        # From the activity Tab goes to the pause button ("Zahájit" is off while nothing changed);
        # "Zpět" then leaves the pause running.
        form = self.open_task_form(icon)
        self.key("alt+t", "Tab", "space", "Escape")
        self.wait_closed(form)
        paused = time.monotonic() - started
        time.sleep(6)
        self.end_by(signal.SIGTERM, opened, "after SIGTERM during a pause")
        span, net = [int(v) for v in self.query(
            "SELECT DATEDIFF(second, O.DatumPor, C.DatumPor), C.CelkCasS FROM GTabExtEvidenceUkolu C "
            f"JOIN GTabExtEvidenceUkolu O ON O.ID=C.IDKolegy WHERE O.ID={opened}")[0]]
        log(f"task of {span} s with a pause from about {paused:.1f} s: net {net} s")
        if not (0 <= net <= paused + 2 and span - net >= 5):
            raise Failure(f"net time {net} s of {span} s: the running pause was not left out")

    def server_out_of_reach(self):
        """The server stops answering: the program ends within the connect time-out anyway."""
        opened = self.seed_open_row()
        icon = self.start_signed_in()
        # The sign-in's last batch is logged before its reply goes out: a server stopped in between
        # would hold the program in that statement, not in the closing row. A form opened and left
        # with Esc shows that the program has taken every reply and waits for the user.
        form = self.open_task_form(icon)
        self.key("Escape")
        self.wait_closed(form)
        sim = self.process("sim")
        sim.send_signal(signal.SIGSTOP)
        try:
            began = time.monotonic()
            self.korvitan.send_signal(signal.SIGTERM)
            code = self.wait_exit(CONNECT_TIMEOUT + 3)
            took = time.monotonic() - began
        finally:
            sim.send_signal(signal.SIGCONT)
        log(f"with the server frozen the program ended after {took:.1f} s with exit code {code}")
        if took > CONNECT_TIMEOUT + 2:
            raise Failure(f"the program took {took:.1f} s to end")
        # Whatever reached the server goes in whole or not at all. The end was recorded before the
        # closing row was tried, so the next start closes the task by itself if the server did not.
        self.start_signed_in()
        wait_for("the task closed at the next start", lambda: self.query(
            f"SELECT ID FROM GTabExtEvidenceUkolu WHERE Akce=11 AND IDKolegy={opened}"), timeout=10)
        self.expect_closed(opened, "at the start after the server came back")
        self.korvitan.send_signal(signal.SIGTERM)
        self.expect_exit(0, 10)

    def display_goes_away(self):
        """At log-off the X server ends under the program: the running task still gets its closing row."""
        opened = self.seed_open_row()
        self.start_signed_in()
        for name in ("trayer", "xvfb"):
            self.process(name).terminate()
        code = self.wait_exit(10)
        log(f"the display went away; the program ended with exit code {code}")
        self.expect_closed(opened, "after the display went away")

    # --- helpers -------------------------------------------------------------------------------------

    def start_task(self, icon):
        """Order 102 and the activity "Oprava", "Zahájit" in the task entry form; returns the open row."""
        form = self.open_task_form(icon)
        self.key("Tab")  # from the recent tasks to the order number
        self.xdotool("type", "--delay", "60", "102", check=True)
        self.key("Tab")
        wait_for("the order number looked up", lambda: self.batch_containing("CisloZakazky=N'102'"), timeout=10)
        self.key("alt+t", "ctrl+a")
        self.xdotool("type", "--delay", "60", "Oprava", check=True)
        self.key("Tab", "space")  # "Zahájit"
        wait_for("the open row", lambda: self.batch_containing("/*frMain003*/"), timeout=10)
        self.wait_closed(form)
        opened = self.open_rows()
        if len(opened) != 1:
            raise Failure(f"after Zahájit the open rows are {opened}")
        return opened[0]

    def start_signed_in(self):
        """Starts the program and waits for its sign-in; returns the tray icon's window."""
        self.start_program()
        return self.wait_signed_in()

    def end_by(self, sig, opened, when):
        """Ends the program with a signal; the task opened must get its closing row."""
        self.korvitan.send_signal(sig)
        self.expect_exit(0, 10)
        self.expect_closed(opened, when)

    def process(self, name):
        return next(p for n, p in reversed(self.procs) if n == name)

    def seed_open_row(self):
        """A task left running by an earlier session of demo's; returns its ID."""
        self.control_command("sql INSERT INTO GTabExtEvidenceUkolu(Akce, IDZakazka, Dokonceno, Autor, DatumPor) "
                             "VALUES(10, 12, 0, N'demo', DATEADD(minute, -30, GETDATE()))")
        rows = self.open_rows()
        if len(rows) != 1:
            raise Failure(f"seeding left the open rows {rows}")
        return rows[0]

    def open_rows(self):
        return [int(r[0]) for r in self.query(
            "SELECT ID FROM GTabExtEvidenceUkolu WHERE Autor='demo' AND IDKolegy IS NULL ORDER BY ID")]

    def expect_exit(self, expected, timeout):
        code = self.wait_exit(timeout)
        if code != expected:
            raise Failure(f"the program ended with exit code {code}, expected {expected}")

    def expect_journal(self, rows):
        found = self.query("SELECT ID, IDKolegy, Akce FROM GTabExtEvidenceUkolu ORDER BY ID")
        if found != rows:
            raise Failure(f"the journal holds {found}, expected {rows}")

    def expect_closed(self, opened, when):
        """The open row has exactly one closing row, linked both ways, and nothing else is open."""
        closing = self.query(f"SELECT ID FROM GTabExtEvidenceUkolu WHERE Akce=11 AND IDKolegy={opened}")
        linked = self.query(f"SELECT IDKolegy FROM GTabExtEvidenceUkolu WHERE ID={opened}")
        if len(closing) != 1 or linked != closing:
            raise Failure(f"{when}: open row {opened} has closing rows {closing} and points at {linked}")
        if self.open_rows():
            raise Failure(f"{when}: rows still open: {self.open_rows()}")
        log(f"{when}: task {opened} closed by row {closing[0][0]}")


if __name__ == "__main__":
    sys.exit(run_main(SessionEnd, __doc__.splitlines()[0]))

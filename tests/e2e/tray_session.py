#!/usr/bin/python3
"""The program as a user meets it: the real executable on a virtual display with a tray host,
signed in to the simulator with the demo data, driven by xdotool: a task started in the task entry
form, the program ended from the tray menu.

Usage: tray_session.py --korvitan EXE --sim EXE --seed demo.sql [--screenshots DIR]

Exits 0 on success, 77 when a needed tool is missing (ctest reports a skip), 1 on failure.
"""

import re
import sys
import time

from e2e_session import SELECTION_SUFFIX, INFO_TITLE, Failure, Session, log, run_main, wait_for


class TraySession(Session):
    def run(self):
        self.start_display()
        self.start_simulator()
        self.start_program()
        icon = self.wait_signed_in()
        _, ix, iy, iw, ih = self.windows()[icon]
        log(f"tray icon at {ix},{iy} {iw}x{ih}")
        self.screenshot("tray.png", crop=f"120x26+{1280 - 120}+0")

        # A double click on the icon opens the task entry form.
        form = self.open_task_form(icon)
        log(f"task entry form {form}")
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
        self.clear_batch_log()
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
        self.wait_closed(form)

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
        code = self.wait_exit(15)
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


if __name__ == "__main__":
    sys.exit(run_main(TraySession, __doc__.splitlines()[0]))

#!/usr/bin/python3
"""Away from the computer with a task running, on a real X server: no input for longer than the
threshold set in Korvitan.ini, then a move of the mouse; the question names the span, and
"Odečíst jako přerušení" leaves it out of the closing row's net seconds.

Usage: absence.py --korvitan EXE --sim EXE --seed demo.sql [--screenshots DIR]

Exits 0 on success, 77 when a needed tool is missing (ctest reports a skip), 1 on failure.
"""

import signal
import sys
import time

from crash_recovery import CrashRecovery
from e2e_session import Failure, log, run_main, wait_for

THRESHOLD_SECONDS = 6
QUESTION_CAPTION = " - Nepřítomnost"


class Absence(CrashRecovery):
    extra_ini = f"\r\n[Evidence]\r\nNepritomnostMinut={THRESHOLD_SECONDS / 60:.1f}\r\n".replace(".", ",")

    def run(self):
        self.start_display()
        self.start_simulator()
        icon = self.start_signed_in()
        opened = self.start_task(icon)

        # The last input, then nobody: the X server's idle time dates the absence's start.
        self.xdotool("mousemove", "10", "10", check=True)
        left = time.monotonic()
        time.sleep(THRESHOLD_SECONDS + 4)
        if self.window_named(lambda w: w[0].endswith(QUESTION_CAPTION)):
            raise Failure("the question came before the user was back")
        self.xdotool("mousemove", "200", "150", check=True)
        back = time.monotonic()
        away = back - left

        question = wait_for("the question about the absence",
                            lambda: self.window_named(lambda w: w[0].endswith(QUESTION_CAPTION)), timeout=15)
        self.screenshot("absence_question.png", window=question)
        self.focus(question)
        self.key("alt+o")  # "Odečíst jako přerušení"
        wait_for("the question to close", lambda: question not in self.windows(), timeout=10)

        time.sleep(2)  # some time worked after the return
        self.korvitan.send_signal(signal.SIGTERM)
        self.expect_exit(0, 10)
        self.expect_closed(opened, "after the absence")
        rows = self.query(f"SELECT DATEDIFF(millisecond, O.DatumPor, C.DatumPor), C.CelkCasS "
                          f"FROM GTabExtEvidenceUkolu C JOIN GTabExtEvidenceUkolu O ON O.ID=C.IDKolegy "
                          f"WHERE O.ID={opened}")
        length, net = int(rows[0][0]) / 1000.0, int(rows[0][1])
        log(f"task of {length:.1f} s, away {away:.1f} s: net {net} s")
        if abs((length - away) - net) > 2:
            raise Failure(f"the net time {net} s does not leave out the {away:.1f} s away "
                          f"from the task's {length:.1f} s")


if __name__ == "__main__":
    sys.exit(run_main(Absence, __doc__.splitlines()[0]))

#!/usr/bin/python3
"""A task left running by a killed program: the next start asks whether the task ended when the
program was last alive, and "Ano" writes one closing row at that time, linked both ways.

Usage: crash_recovery.py --korvitan EXE --sim EXE --seed demo.sql [--screenshots DIR]

Exits 0 on success, 77 when a needed tool is missing (ctest reports a skip), 1 on failure.
"""

import datetime
import glob
import json
import os
import signal
import sys

from e2e_session import Failure, log, run_main, wait_for
from session_end import SessionEnd

RECORD_TIME = "%Y-%m-%dT%H:%M:%S.%f"
QUESTION_CAPTION = " - Potvrzení"


class CrashRecovery(SessionEnd):
    def run(self):
        self.start_display()
        self.start_simulator()

        icon = self.start_signed_in()
        opened = self.start_task(icon)
        record = wait_for("the record of the running task", lambda: self.record_of(opened), timeout=10)
        self.korvitan.kill()
        self.expect_exit(-signal.SIGKILL, 5)
        if self.open_rows() != [opened]:
            raise Failure(f"after SIGKILL the open rows are {self.open_rows()}, expected [{opened}]")

        # The program counts as dead once its record is three minutes old; the test cannot wait that
        # long, so it moves the last sign of life ten minutes back, and the task's start half an
        # hour back so that the recorded time still falls within the task.
        path, data = record
        last_alive = (datetime.datetime.strptime(data["lastAlive"], RECORD_TIME)
                      - datetime.timedelta(minutes=10)).replace(microsecond=0)
        data["lastAlive"] = last_alive.strftime(RECORD_TIME)[:-3]
        with open(path, "w", encoding="utf-8") as f:
            json.dump(data, f)
        self.control_command(f"sql UPDATE GTabExtEvidenceUkolu SET DatumPor=DATEADD(minute, -30, DatumPor) "
                             f"WHERE ID={opened}")

        self.start_program()
        self.wait_signed_in()
        question = wait_for("the question about the task left running",
                            lambda: self.window_named(lambda w: w[0].endswith(QUESTION_CAPTION)), timeout=15)
        self.screenshot("crash_question.png", window=question)
        if self.batch_containing("/*frMain002*/"):
            raise Failure("the task was closed before the user answered")
        self.focus(question)
        self.key("alt+a")  # "Ano"
        wait_for("the question to close", lambda: self.program_alive() or question not in self.windows(),
                 timeout=10)
        wait_for("the closing row", lambda: self.query(
            f"SELECT ID FROM GTabExtEvidenceUkolu WHERE Akce=11 AND IDKolegy={opened}"), timeout=10)

        self.expect_closed(opened, "after the answer Ano")
        at = last_alive.strftime("%Y%m%d %H:%M:%S")
        rows = self.query(f"SELECT CelkCasS, Dokonceno FROM GTabExtEvidenceUkolu "
                          f"WHERE Akce=11 AND IDKolegy={opened} AND DatumPor='{at}'")
        if len(rows) != 1:
            raise Failure(f"the closing row is not dated {at}: "
                          f"{self.query('SELECT ID, IDKolegy, Akce, DatumPor FROM GTabExtEvidenceUkolu')}")
        net, dokonceno = int(rows[0][0]), int(rows[0][1])
        log(f"task {opened} closed at {at} with {net} s, Dokonceno {dokonceno}")
        if not (1190 <= net <= 1210) or dokonceno != 0:
            raise Failure(f"the closing row holds {net} s and Dokonceno {dokonceno}, "
                          "expected about 1200 s and 0")
        if os.path.exists(path):
            raise Failure(f"the record {path} outlived the closing row")

        self.korvitan.send_signal(signal.SIGTERM)
        self.expect_exit(0, 10)
        if len(self.query("SELECT ID FROM GTabExtEvidenceUkolu")) != 2:
            raise Failure("ending the program wrote more rows")

    def record_of(self, opened):
        """The record file naming the open row, as (path, contents), or None."""
        for path in glob.glob(os.path.join(self.env["XDG_STATE_HOME"], "korvitan", "*.json")):
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
            if data.get("openRowId") == opened:
                return path, data
        return None


if __name__ == "__main__":
    sys.exit(run_main(CrashRecovery, __doc__.splitlines()[0]))

// The statement texts below are composed exactly as the program composes them: lines joined with
// CR, placeholders filled by position, text literals as N'...' with quotes doubled. Expected values
// follow demo.sql; the journal rows follow the timeline of the cases, on a clock fixed per case.
#include "statement_cases.h"

#include <initializer_list>
#include <string_view>

namespace korvitan::simtest {
namespace {

// Puts sep between the parts, with none before the first part or after the last. For example,
// lines({"SET A", "SET B"}) gives SET A, a CR, then SET B.
std::string lines(std::initializer_list<std::string_view> parts, std::string_view sep = "\r") {
    std::string out;
    bool first = true;
    for (auto part : parts) {
        if (!first)
            out += sep;
        out += part;
        first = false;
    }
    return out;
}

// Fills %n:s and %n:d with the n-th argument, as the program's positional format does.
std::string fill(std::string_view tmpl, std::initializer_list<std::string> args) {
    std::string out;
    // A placeholder is four characters: %, one digit, a colon and a letter. The letter is not
    // checked, so s and d behave alike, and only indices 0 to 9 can be named. Example: fill("SET
    // @Ted=%3:s ", {"", "", "", "GETDATE()"}) gives "SET @Ted=GETDATE() ". A % without a colon two
    // places on is copied as it is.
    for (size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] == '%' && i + 3 < tmpl.size() && tmpl[i + 2] == ':') {
            out += *(args.begin() + (tmpl[i + 1] - '0'));
            // Skips the digit, colon and letter; the loop's own ++i then moves past the last of
            // them.
            i += 3;
        } else {
            out += tmpl[i];
        }
    }
    return out;
}

std::string nq(std::string_view text) {
    // Wraps the text as a Unicode literal and doubles each quote, so O'Briena becomes O''Briena
    // inside N'...'.
    std::string out = "N'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

std::string strOrNull(std::string_view text) {
    // Text that is empty or holds only blanks, tabs, CR and LF is written as NULL. Task B's note
    // of three blanks therefore leaves Poznamka NULL in journal row 3.
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos ? "NULL" : nq(text);
}

std::string intOrNull(int id) {
    // Identifiers of 0 and below mean nothing is selected, and they become NULL.
    return id > 0 ? std::to_string(id) : "NULL";
}

// The task columns that the start and rewrite statements carry.
struct Task {
    // The field order matches the Task initialisers below: order, part, org, centre, project,
    // activity, note.
    int order = 0, part = 0, org = 0, centre = 0, project = 0;
    // -1 means no activity and is written as NULL. 0 is an ordinary code and is written as 0, as
    // task B shows.
    int activity = -1;
    std::string note;
};

std::string activityOrNull(int code) {
    return code == -1 ? "NULL" : std::to_string(code);
}

// The settings batch sent as the session_settings case. Its DATEFORMAT dmy is why literals such as
// '02.03.2026' in these cases read as 2 March.
const std::string kSessionSettings =
    lines({"SET NOCOUNT ON", "SET ANSI_NULLS ON", "SET ANSI_NULL_DFLT_ON ON", "SET ANSI_PADDING ON",
           "SET ANSI_WARNINGS ON", "SET QUOTED_IDENTIFIER ON", "SET CURSOR_CLOSE_ON_COMMIT OFF",
           "SET CONCAT_NULL_YIELDS_NULL ON", "SET IMPLICIT_TRANSACTIONS OFF", "SET DATEFORMAT dmy",
           "SET DATEFIRST 1", "SET XACT_ABORT ON", "SET ARITHABORT ON", "SET NUMERIC_ROUNDABORT OFF",
           "SET LOCK_TIMEOUT -1"});

// A login without a user row gets no rows, and one whose name is NULL gets a single NULL cell.
const std::string kUserName = "SELECT FullName FROM TabUserCfg WHERE LoginName=SUSER_SNAME()";

// The LEFT OUTER JOIN keeps the employee when the _Ext row is missing, so the settings come back
// NULL next to CZ.ID.
const std::string kUserSettings =
    lines({"SELECT E._KodCinnosti, E._InfoPovolit, E._InfoZobrAutomaticky, E._InfoAlwaysOnTop, "
           "E._VarovaniProdleva, E._VarovaniVyberZakazky, CZ.ID ",
           "  FROM TabCisZam CZ ", "    LEFT OUTER JOIN TabCisZam_Ext E ON (E.ID=CZ.ID) ",
           "  WHERE CZ.LoginId=SUSER_SNAME() "});

std::string objectExists(std::string_view name) {
    // Returns one row with 1 or 0. The name passes through nq, so a quote in it is doubled, and
    // tempdb..#name finds the calling session's temp table.
    return "IF (OBJECT_ID(" + nq(name) + ")IS NOT NULL) SELECT 1 ELSE SELECT 0";
}

std::string isEmptyTab(std::string_view table, std::string_view where) {
    std::string condition(where);
    // A condition of only whitespace is dropped, so the test then covers the whole table.
    if (condition.find_first_not_of(" \t\r\n") != std::string::npos)
        condition = "WHERE " + condition;
    // The result is 1 when a matching row exists, so 0 means the table, or its filtered part, is
    // empty.
    return "IF EXISTS(SELECT * FROM " + std::string(table) + " " + condition + ") SELECT 1 ELSE SELECT 0";
}

std::string dropTempTab(std::string_view name) {
    // Both placeholders take argument 0, so the same name appears in the existence test and in the
    // DROP.
    return fill("IF OBJECT_ID(N'tempdb..%0:s') IS NOT NULL BEGIN DROP TABLE %0:s END", {std::string(name)});
}

// In the journal, a user's open task is the row with IDKolegy NULL under their Autor. A close
// inserts a row whose IDKolegy points at the open row, then points the open row at the new one, so
// a closed pair links both ways (rows 1 and 2 point at each other).
const std::string kCreateJournal =
    lines({"CREATE TABLE dbo.GTabExtEvidenceUkolu( ", "  ID int IDENTITY (1, 1) NOT NULL, ",
           "  IDKolegy int NULL, ", "  Akce int NOT NULL, ", "  IDZakazka int NULL, ",
           "  IDKmenZbozi int NULL, ", "  IDOrg int NULL, ", "  IDStredisko int NULL, ", "  IDNO int NULL, ",
           "  TypCinnosti int NULL, ", "  Dokonceno bit NULL, ", "  Poznamka NText NULL, ",
           "  CelkCasS int NULL, ", "  Autor nvarchar(128) NOT NULL, ", "  DatumPor datetime NOT NULL, ",
           "  CONSTRAINT PK__GTabExtEvidenceUkolu__ID PRIMARY KEY CLUSTERED (ID) ) ",
           "CREATE INDEX IX__GTabExtEvidenceUkolu__Autor ON GTabExtEvidenceUkolu (Autor) ON [PRIMARY] ",
           "CREATE INDEX IX__GTabExtEvidenceUkolu__IDKolegy ON GTabExtEvidenceUkolu (IDKolegy) ON [PRIMARY] ",
           "CREATE INDEX IX__GTabExtEvidenceUkolu__IDZakazka__IDKmenZbozi__Autor ON GTabExtEvidenceUkolu "
           "(IDZakazka,IDKmenZbozi,Autor) ON [PRIMARY] "});

// Loads the caller's open task and joins each referenced record; a missing link leaves that
// record's three columns NULL. TabZakazka is joined twice, as Z for the order and NO for the
// project.
const std::string kLoadOpenTask =
    lines({"SELECT G.ID, G.DatumPor, G.TypCinnosti, ", "       Z.ID, Z.CisloZakazky, Z.Nazev, ",
           "       KZ.ID, KZ.RegCis, KZ.Nazev1, ", "       CO.ID, CO.CisloOrg, CO.Firma, ",
           "       S.ID, S.Cislo, S.Nazev, ", "       NO.ID, NO.CisloZakazky, NO.Nazev, G.Poznamka ",
           "  FROM GTabExtEvidenceUkolu G ", "    LEFT OUTER JOIN TabZakazka Z ON (Z.ID=G.IDZakazka) ",
           "    LEFT OUTER JOIN TabKmenZbozi KZ ON (KZ.ID=G.IDKmenZbozi) ",
           "    LEFT OUTER JOIN TabCisOrg CO ON (CO.ID=G.IDOrg) ",
           "    LEFT OUTER JOIN TabStrom S on (S.ID=G.IDStredisko) ",
           "    left outer join TabZakazka NO on NO.ID=G.IDNO",
           "  WHERE G.Autor=SUSER_SNAME() AND G.IDKolegy IS NULL"});

// pauseSeconds: finished pauses; pauseStart: workstation time of a running pause, or empty;
// eventTime: "GETDATE()" or the literal of a declined question's time.
std::string closeOpenTask(long pauseSeconds, std::string_view pauseStart, std::string eventTime,
                          bool completed) {
    // During a running pause, the seconds since it began are subtracted too. The pause literal is
    // read under the session's date format.
    std::string pausePart;
    if (!pauseStart.empty())
        pausePart = "-DATEDIFF(second, '" + std::string(pauseStart) + "', @Ted)";
    // Sets @Ted once so both statements share one time, then inserts the closing row (Akce 11).
    // That row copies the open row, stores its ID in IDKolegy, and gets CelkCasS = seconds open
    // minus pauses. The UPDATE then finds the open row through that back link, so it must run
    // after the INSERT. The new row already has IDKolegy set, so only the old row matches IDKolegy
    // IS NULL. With nothing open, both statements touch no row. The first three fill arguments
    // only pad @Ted's value to index 3.
    return lines(
        {"/*frMain002*/", "DECLARE @Ted datetime ", fill("SET @Ted=%3:s ", {"", "", "", eventTime}),
         "BEGIN TRANSACTION ",
         "INSERT INTO GTabExtEvidenceUkolu(IDKolegy, Akce, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, "
         "IDNO, TypCinnosti, Dokonceno, Poznamka, CelkCasS, Autor, DatumPor) ",
         fill("  SELECT ID, %0:d, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, TypCinnosti, %4:d, "
              "Poznamka, DATEDIFF(second, DatumPor, @Ted)-%1:d%2:s, SUSER_SNAME(), @Ted ",
              {"11", std::to_string(pauseSeconds), pausePart, eventTime, completed ? "1" : "0"}),
         "    FROM GTabExtEvidenceUkolu ", "    WHERE Autor=SUSER_SNAME() AND IDKolegy IS NULL ",
         "UPDATE G SET IDKolegy=GNew.ID ", "  FROM GTabExtEvidenceUkolu G ",
         "    INNER JOIN GTabExtEvidenceUkolu GNew ON (GNew.IDKolegy=G.ID) ",
         "  WHERE G.Autor=SUSER_SNAME() AND G.IDKolegy IS NULL ", "COMMIT TRANSACTION "});
}

// Inserts a start row (Akce 10) only when the caller has no open task, so starting while a task is
// open changes nothing. DatumPor gets eventTime, which is GETDATE() by default or a quoted
// literal. The time and the note are arguments 7 and 8, even though VALUES uses them in the
// reverse order.
std::string startTask(const Task& t, const std::string& eventTime = "GETDATE()") {
    return lines({"/*frMain003*/",
                  "IF NOT EXISTS(SELECT ID FROM GTabExtEvidenceUkolu WHERE Autor=SUSER_SNAME() AND IDKolegy IS NULL) ",
                  "INSERT INTO GTabExtEvidenceUkolu(Akce, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, "
                  "TypCinnosti, Dokonceno, Poznamka, Autor, DatumPor) ",
                  fill("  VALUES(%0:d, %1:s, %2:s, %3:s, %4:s, %5:s, %6:s, 0, %8:s, SUSER_SNAME(), %7:s)",
                       {"10", intOrNull(t.order), intOrNull(t.part), intOrNull(t.org), intOrNull(t.centre),
                        intOrNull(t.project), activityOrNull(t.activity), eventTime, strOrNull(t.note)})});
}

// Rewrites the open row's fields in place but leaves Akce and DatumPor alone, so a rewrite at
// 08:05 still shows the 08:00 start.
std::string updateOpenTask(const Task& t) {
    return lines({"/*frMain004*/",
                  fill("UPDATE GTabExtEvidenceUkolu SET IDZakazka=%0:s, IDKmenZbozi=%1:s, IDOrg=%2:s, "
                       "IDStredisko=%3:s, IDNO=%4:s, TypCinnosti=%5:s, Poznamka=%6:s ",
                       {intOrNull(t.order), intOrNull(t.part), intOrNull(t.org), intOrNull(t.centre),
                        intOrNull(t.project), activityOrNull(t.activity), strOrNull(t.note)}),
                  "WHERE Autor=SUSER_SNAME() AND IDKolegy IS NULL "});
}

// Groups the caller's start rows (Akce 10) by what was booked and takes the newest ID of each
// group. A correlated subquery on that ID fetches that row's note, which the CONVERT cuts to 2000
// characters. The outer TOP 10 ordered by ID desc keeps the ten newest groups.
const std::string kRecentTasks = lines(
    {"select top 10 w.* ",
     "  from ",
     "  (SELECT Z.CisloZakazky, Znazev=Z.nazev, ",
     "          KZ.RegCis, KZ.nazev1, ",
     "          CO.CisloOrg, CONazev=CO.nazev, ",
     "          S.Cislo, S.nazev, ",
     "          NOCislo=NO.CisloZakazky, NONazev=NO.nazev, ",
     "          G.TypCinnosti, ID=max(G.ID), Poznamka=(select CONVERT(NVARCHAR(2000),Poznamka) from "
     "GTabExtEvidenceUkolu where id=max(G.ID)), KZID=KZ.ID /*MAX(CONVERT(NVARCHAR(2000),G.Poznamka))*/ ",
     "     FROM GTabExtEvidenceUkolu G ",
     "     LEFT OUTER JOIN TabZakazka Z ON (Z.ID=G.IDZakazka) ",
     "     LEFT OUTER JOIN TabKmenZbozi KZ ON (KZ.ID=G.IDKmenZbozi) ",
     "     LEFT OUTER JOIN TabCisOrg CO ON (CO.ID=G.IDOrg) ",
     "     LEFT OUTER JOIN TabStrom S on (S.ID=G.IDStredisko) ",
     "     left outer join TabZakazka NO on NO.ID=G.IDNO",
     "     WHERE G.Akce=10 and G.Autor=SUSER_SNAME()",
     "     group by Z.CisloZakazky, Z.nazev, ",
     "              KZ.RegCis, KZ.nazev1, KZ.ID, ",
     "              CO.CisloOrg, CO.nazev, ",
     "              S.Cislo, S.nazev, ",
     "              NO.CisloZakazky, NO.nazev, ",
     "              G.TypCinnosti) w ",
     "  order by w.ID desc "});

// The selection dialog: head + " WHERE " + filter + " ORDER BY " + column, with the typed text
// as a prefix filter only while nothing is selected.
std::string dialog(std::string_view head, std::string_view where, std::string_view column,
                   std::string_view typed) {
    std::string w(where);
    // The original filter is put in parentheses, so an OR inside it cannot absorb the added AND.
    // The typed text is quoted but not escaped for LIKE, so a typed _ or % works as a wildcard.
    // Example: filter Stav=0, column CisloOrg, typed 100 gives WHERE (Stav=0) AND CisloOrg LIKE
    // N'100%' ORDER BY CisloOrg.
    if (!typed.empty())
        w = (where.empty() ? std::string() : "(" + std::string(where) + ") AND ") + std::string(column) +
            " LIKE " + nq(std::string(typed) + "%");
    std::string sql(head);
    // With no filter and no typed text, the statement has no WHERE at all.
    if (!w.empty())
        sql += " WHERE " + w;
    if (!column.empty())
        sql += " ORDER BY " + std::string(column);
    return sql;
}

// Resolution of typed text on leaving a lookup edit: exact match, then prefix.
std::string resolve(std::string_view head, std::string_view where, std::string_view column,
                    std::string_view typed, bool prefix) {
    // Unlike dialog, this always writes WHERE and compares either exactly with = or by prefix with
    // LIKE. Example: head SELECT ID FROM TabZakazka, an empty filter, column CisloZakazky and
    // p-200 exact give SELECT ID FROM TabZakazka WHERE CisloZakazky=N'p-200'.
    std::string p = where.empty() ? std::string() : "(" + std::string(where) + ") AND ";
    return std::string(head) + " WHERE " + p + std::string(column) + (prefix ? " LIKE " : "=") +
           nq(prefix ? std::string(typed) + "%" : std::string(typed));
}

const char* const kOrderHead =
    "SELECT Z.ID, Z.CisloZakazky, Z.Nazev, CO.Firma FROM TabZakazka Z LEFT OUTER JOIN TabCisOrg CO "
    "ON (CO.CisloOrg=Z.Prijemce) ";
const char* const kOrderNameHead =
    "SELECT Z.ID, Z.Nazev, Z.CisloZakazky, CO.Firma FROM TabZakazka Z LEFT OUTER JOIN TabCisOrg CO "
    "ON (CO.CisloOrg=Z.Prijemce) ";
const char* const kOpenOrders = "Z.JeProjekt=0 AND Z.Ukonceno=0";
// The same open-order filter without the Z. alias, for the exit statements whose FROM uses no
// alias.
const char* const kOpenOrdersExit = "JeProjekt=0 AND Ukonceno=0";
// Starts with AND so it can be appended to either open-order filter. It keeps the children of
// project ID 2 (P-200): orders 200 and 202 in these cases.
const char* const kChildOfProject2 = " AND NadrizenaZak=(select CisloZakazky from TabZakazka where ID=2)";
const char* const kUsableParts = "Dilec=1 AND Blokovano=0";
// The centre exit case below passes no filter, so this one applies only in the dialog.
const char* const kBookableCentres = "ID in (select ID from TabStrom_ext where _promorvadel=1)";
const std::string kProjectHead = lines({"SELECT Z.ID, Z.CisloZakazky, Z.Nazev", "  FROM TabZakazka Z"});

// Inserts the employee's _Ext row on the first save and updates it on later saves, so a repeat
// save does not hit the key. Booleans are written as -1 or 0, and reading the bit back gives 1.
// Arguments 0 to 2 are the flags, 3 and 4 the two numbers, and 5 the employee ID.
std::string saveSettings(bool info, bool automatic, bool onTop, int remind, int askOrder, int employee) {
    auto b = [](bool v) { return std::string(v ? "-1" : "0"); };
    return fill(lines({"/*frMain001*/", "DECLARE @IDZam int", "SET @IDZam=%5:d ",
                       "IF(NOT EXISTS(SELECT * FROM TabCisZam_Ext WHERE ID=@IDZam))",
                       "\t  INSERT INTO TabCisZam_Ext (ID, _InfoPovolit, _InfoZobrAutomaticky, "
                       "_InfoAlwaysOnTop, _VarovaniProdleva, _VarovaniVyberZakazky) VALUES (@IDZam, %0:s, "
                       "%1:s, %2:s, %3:d, %4:d) ",
                       " ELSE ",
                       "   UPDATE TabCisZam_Ext SET _InfoPovolit=%0:s, _InfoZobrAutomaticky=%1:s, "
                       "_InfoAlwaysOnTop=%2:s, _VarovaniProdleva=%3:d, _VarovaniVyberZakazky=%4:d WHERE "
                       "ID=@IDZam "}),
                {b(info), b(automatic), b(onTop), std::to_string(remind), std::to_string(askOrder),
                 std::to_string(employee)});
}

// A stored-procedure call as the call builder writes it when it reads the return status.
std::string callProc(std::string_view call) {
    // Joined with CR LF instead of CR. The call puts the status into @ret and the final SELECT
    // returns it as one row: with RETURN @ID * 2 and ID 5, the row is 10.
    return lines({"DECLARE @ret integer", call, "SELECT @ret"}, "\r\n");
}

// The journal in ID order, so every case that writes to it shows up in journal_rows.
const std::string kJournalDump =
    "SELECT ID, IDKolegy, Akce, IDZakazka, IDKmenZbozi, IDOrg, IDStredisko, IDNO, TypCinnosti, "
    "Dokonceno, CelkCasS, Autor, DatumPor, Poznamka FROM GTabExtEvidenceUkolu ORDER BY ID";

// Notes typed by the users in the timeline below.
const std::string kNoteQuoted = "Seřízení tlaku – podle pana O'Briena, Žďár";
// Contains CR LF, which the cases expect back unchanged from the ntext column.
const std::string kNoteTwoLines = "Pásový dopravník:\r\nkontrola pohonu, ÚDRŽBA";
const std::string kNoteSecondShift = "Druhá směna 🙂";  // outside the BMP: a surrogate pair on the wire

// Alternates two accented letters until there are chars characters. At 2100 the note exceeds the
// 2000-character CONVERT in kRecentTasks, which returns the first 2000.
std::string longCzechNote(size_t chars) {
    std::string out;
    for (size_t i = 0; i < chars; ++i) out += (i % 2 == 0) ? "ř" : "á";
    return out;
}

// Task A refers to order 11, part 2, org 1, centre 4, project 1 and activity 2. These are the
// records the 08:00 load resolves.
const Task kTaskA{11, 2, 1, 4, 1, 2, kNoteQuoted};
// The rewrite sets part and centre to 0 and activity to -1, so all three become NULL.
const Task kTaskARewritten{20, 0, 2, 0, 2, -1, kNoteTwoLines};
// Task B has no order or project, keeps activity code 0, and its blank note is stored as NULL.
const Task kTaskB{0, 7, 8, 7, 0, 0, "   "};
const Task kTaskBAgain{0, 7, 8, 7, 0, 0, kNoteSecondShift};
const Task kTaskNovak{30, 0, 4, 6, 0, 1, "Výjezd k zákazníkovi"};
const Task kTaskNovakNext{31, 0, 0, 0, 0, 1, ""};

// The cases share one database, and later expectations rely on what earlier cases wrote: journal
// IDs, settings rows and the existence of the journal itself. Adding or moving a write case shifts
// the values expected after it.
std::vector<Case> buildCases() {
    const std::string t0800 = "2026-03-02 08:00:00.000";
    const std::string t0830 = "2026-03-02 08:30:00.000";
    const std::string t0840 = "2026-03-02 08:40:00.000";
    const std::string t0900 = "2026-03-02 09:00:00.000";
    const std::string t0910 = "2026-03-02 09:10:00.000";
    const std::string t0940 = "2026-03-02 09:40:00.000";
    // A literal in dd.mm.yyyy form instead of GETDATE(), read under DATEFORMAT dmy as 09:10 on 2
    // March.
    const std::string declined = nq("02.03.2026 09:10:00");

    std::vector<Case> c;
    // The route defaults to Query and the clock to empty. The final member, the column types,
    // starts empty and is set by types() for the case just added.
    auto add = [&c](std::string name, std::string login, std::string sql, Expect expect,
                    Route route = Route::Query, std::string clock = {}) {
        c.push_back({std::move(name),
                     std::move(login),
                     std::move(sql),
                     std::move(expect),
                     route,
                     std::move(clock),
                     {}});
    };
    // The column types of the case added last: the program reads these columns as typed values.
    auto types = [&c](std::vector<Col> cols) { c.back().types = std::move(cols); };
    using enum Col;

    // Sign-in: the settings batch, the user's name and settings, per login.
    add("session_settings", "demo", kSessionSettings, Done{}, Route::Script);
    // The same statement under two logins returns each login's own name.
    add("each_session_sees_its_own_login_demo", "demo", "SELECT SUSER_SNAME()", Rows{{{"demo"}}});
    add("each_session_sees_its_own_login_novak", "novak", "SELECT SUSER_SNAME()", Rows{{{"novak"}}});
    add("user_full_name", "demo", kUserName, Rows{{{"Jana Dvořáková"}}});
    types({NVarChar});
    // A pooled session puts its signature comment line in front of every statement.
    add("user_full_name_signed", "novak", "/* Korvitan - vlákno 2 */\r\n" + kUserName,
        Rows{{{"Petr Novák"}}});
    // host has a user row with a NULL name. svoboda has no user row, so the next case returns no
    // rows.
    add("user_full_name_null", "host", kUserName, Rows{{{null}}});
    add("user_full_name_missing", "svoboda", kUserName, Rows{});
    add("user_settings", "demo", kUserSettings, Rows{{{"0", "1", "1", "0", "30", "15", "1"}}});
    types({Int, Bit, Bit, Bit, Int, Int, Int});
    add("user_settings_other_employee", "novak", kUserSettings, Rows{{{"1", "0", "0", "1", "0", "0", "2"}}});
    // svoboda is employee 3 without an _Ext row, so the join leaves the settings NULL. host is no
    // employee and gets no row.
    add("user_settings_without_ext_row", "svoboda", kUserSettings,
        Rows{{{null, null, null, null, null, null, "3"}}});
    add("user_settings_not_an_employee", "host", kUserSettings, Rows{});

    // Helper statements of the session and the journal table, which the program creates.
    add("journal_load_before_create_fails", "demo", kLoadOpenTask, Error{208, "42S02"});
    // objectExists gives 0 before the create and 1 after it.
    add("journal_missing", "demo", objectExists("GTabExtEvidenceUkolu"), Rows{{{"0"}}});
    add("journal_create", "demo", kCreateJournal, Done{}, Route::Script);
    add("journal_exists", "demo", objectExists("GTabExtEvidenceUkolu"), Rows{{{"1"}}});
    // Why the program checks first: creating it again fails.
    add("journal_create_again_fails", "demo", kCreateJournal, Error{2714, "42S01"}, Route::Script);
    // nq doubles the quote in the name, so the check returns 0 instead of failing.
    add("object_exists_quote_in_name", "demo", objectExists("Tab'Neni"), Rows{{{"0"}}});
    add("journal_is_empty", "demo", isEmptyTab("GTabExtEvidenceUkolu", ""), Rows{{{"0"}}});
    types({Int});
    // isEmptyTab drops the blank condition, so the whole table is checked and rows are found.
    add("is_empty_tab_blank_condition", "demo", isEmptyTab("TabStrom", "  "), Rows{{{"1"}}});
    add("is_empty_tab_condition", "demo", isEmptyTab("TabStrom", "Cislo=N'999'"), Rows{{{"0"}}});
    // Dropping a temp table that is not there does nothing, because OBJECT_ID guards the DROP.
    add("drop_temp_table_missing", "demo", dropTempTab("#Vyber"), Done{}, Route::Script);
    add("temp_table_create", "demo", "CREATE TABLE #Vyber (ID int NOT NULL)", Done{}, Route::Script);
    add("temp_table_exists", "demo", objectExists("tempdb..#Vyber"), Rows{{{"1"}}});
    // novak's session does not see demo's #Vyber, so temp tables stay per session through the
    // driver as well.
    add("temp_table_other_session", "novak", objectExists("tempdb..#Vyber"), Rows{{{"0"}}});
    add("drop_temp_table", "demo", dropTempTab("#Vyber"), Done{}, Route::Script);
    add("temp_table_dropped", "demo", objectExists("tempdb..#Vyber"), Rows{{{"0"}}});

    // Stored-procedure calls: by position, by name, no arguments, through a query (no status).
    add("proc_setup", "demo",
        lines(
            {"CREATE TABLE dbo.KorvitanVolani (ID int NOT NULL, Txt nvarchar(50) NULL, Kdy datetime NULL, "
             "Mnozstvi float NULL)",
             "GO",
             "CREATE PROCEDURE dbo.KorvitanZapis @ID int, @Text nvarchar(50), @Kdy datetime = NULL, "
             "@Mnozstvi float = NULL",
             "AS", "BEGIN",
             "  INSERT INTO dbo.KorvitanVolani (ID, Txt, Kdy, Mnozstvi) VALUES (@ID, @Text, @Kdy, @Mnozstvi)",
             "  RETURN @ID * 2", "END", "GO",
             "CREATE PROCEDURE dbo.KorvitanPocet AS RETURN (SELECT COUNT(*) FROM dbo.KorvitanVolani)", "GO"}),
        Done{}, Route::Script);
    // RETURN @ID * 2 turns 5 into 10, 7 into 14, 4 into 8 and 11 into 22. N'it''s' stores it's.
    add("proc_call_by_position", "demo", callProc("EXEC @ret=dbo.KorvitanZapis 5, N'it''s'"), Rows{{{"10"}}});
    add("proc_call_by_name", "demo", callProc("EXEC @ret=dbo.KorvitanZapis @ID=7, @Text=N'Žluťoučký kůň'"),
        Rows{{{"14"}}});
    // Named arguments can come in any order, and @Text=NULL stores NULL.
    add("proc_call_null_argument", "demo", callProc("EXEC @ret=dbo.KorvitanZapis @Text=NULL, @ID=4"),
        Rows{{{"8"}}});
    add("proc_call_date_and_float", "demo",
        callProc("EXEC @ret=dbo.KorvitanZapis @ID=11, @Text=N'', @Kdy='20240131 08:05:09.123', "
                 "@Mnozstvi=2.5"),
        Rows{{{"22"}}});
    // Without the DECLARE and SELECT wrapper, nothing reads the status, so only a DONE comes back.
    add("proc_call_through_query", "demo", "EXEC dbo.KorvitanZapis 9, N'přes dotaz' ", Done{}, Route::Script);
    // Counts the stored calls, with IDs 4, 5, 7, 9 and 11, so the status is 5.
    add("proc_call_without_arguments", "demo", callProc("EXEC @ret=dbo.KorvitanPocet "), Rows{{{"5"}}});
    types({Int});  // the procedure only counts, so the second run for the types changes nothing
    // The NULL text of ID 4 stays NULL, and N'' stays an empty string instead of turning into
    // NULL.
    add("proc_calls_stored", "demo", "SELECT ID, Txt, Kdy, Mnozstvi FROM dbo.KorvitanVolani ORDER BY ID",
        Rows{{{"4", null, null, null},
              {"5", "it's", null, null},
              {"7", "Žluťoučký kůň", null, null},
              {"9", "přes dotaz", null, null},
              {"11", "", "2024-01-31 08:05:09.123", "2.5"}}});
    // Calling a procedure that does not exist fails with 2812.
    add("proc_missing", "demo", callProc("EXEC @ret=dbo.KorvitanNeni 1"), Error{2812, "42000"});

    // The journal timeline. 08:00 demo starts task A (closing nothing first).
    add("clock_fixed_for_getdate", "demo", "SELECT GETDATE()", Rows{{{t0800}}}, Route::Query,
        "2026-03-02 08:00:00");
    // GETDATE reads the case's fixed clock, which shows 08:00 on the timeline's day.
    types({DateTime});
    // With nothing open, the INSERT selects no row and the UPDATE finds no pair, so the journal
    // stays empty.
    add("journal_close_without_open_task", "demo", closeOpenTask(0, "", "GETDATE()", false), Done{},
        Route::Script, "2026-03-02 08:00:00");
    add("journal_still_empty", "demo", isEmptyTab("GTabExtEvidenceUkolu", ""), Rows{{{"0"}}});
    // Task A becomes journal row 1, with DatumPor 08:00 from the fixed clock.
    add("journal_start_task", "demo", startTask(kTaskA), Done{}, Route::Script, "2026-03-02 08:00:00");
    // Every joined record resolves: order 11 is 101, part 2 is D-1001, org 1, centre 4 is 300, and
    // project 1 is P-100. The note comes back with a single quote again.
    add("journal_load_open_task", "demo", kLoadOpenTask,
        Rows{{{"1", t0800, "2", "11", "101", "Hydraulika lisu LH-250", "2", "D-1001", "Píst hydraulický Ø 80",
               "1", "1001", "Strojírny Kroměříž a.s.", "4", "300", "Výroba – lisovna", "1", "P-100",
               "Modernizace lisovny Kroměříž", kNoteQuoted}}});
    types({Int, DateTime, Int, Int, NVarChar, NVarChar, Int, NVarChar, NVarChar, Int, Int, NVarChar, Int,
           NVarChar, NVarChar, Int, NVarChar, NVarChar, NText});
    // The load filters on Autor=SUSER_SNAME(), so novak sees none of demo's rows.
    add("journal_load_open_task_other_user", "novak", kLoadOpenTask, Rows{});
    // The same condition that the close and start statements use to find the open task.
    add("journal_has_open_task", "demo",
        isEmptyTab("GTabExtEvidenceUkolu", "Autor=SUSER_SNAME() AND IDKolegy IS NULL"), Rows{{{"1"}}});
    add("journal_rewrite_open_task", "demo", updateOpenTask(kTaskARewritten), Done{}, Route::Script,
        "2026-03-02 08:05:00");
    // The rewritten fields come back: part, centre and activity are NULL, order 20 and project 2
    // resolve, and the note keeps its CR LF. DatumPor is still 08:00.
    add("journal_load_rewritten_task", "demo", kLoadOpenTask,
        Rows{{{"1", t0800, null, "20", "200", "Pásový dopravník PD-12", null, null, null, "2", "1002",
               "Žďárské dopravníky s.r.o.", null, null, null, "2", "P-200", "Dodávka dopravníků Žďár",
               kNoteTwoLines}}});

    // 08:30 demo starts task B: A is closed with 300 s of finished pauses.
    add("journal_close_with_pauses", "demo", closeOpenTask(300, "", "GETDATE()", false), Done{},
        Route::Script, "2026-03-02 08:30:00");
    // Task B starts at 08:30 as row 3, after row 2 has closed task A.
    add("journal_start_task_blank_note", "demo", startTask(kTaskB), Done{}, Route::Script,
        "2026-03-02 08:30:00");
    // 08:40 novak starts his own task; demo's stays open.
    add("journal_close_other_user_nothing_open", "novak", closeOpenTask(0, "", "GETDATE()", false), Done{},
        Route::Script, "2026-03-02 08:40:00");
    // novak's close finds only his own rows, so demo's open task B is untouched. His new task
    // becomes row 4.
    add("journal_start_task_other_user", "novak", startTask(kTaskNovak), Done{}, Route::Script,
        "2026-03-02 08:40:00");
    // 09:00 demo completes B during a pause begun at 08:50, after 2.6 s of finished pauses (3 s).
    add("journal_complete_during_pause", "demo", closeOpenTask(3, "02.03.2026 08:50:00", "GETDATE()", true),
        Done{}, Route::Script, "2026-03-02 09:00:00");
    // A completing close still links the pair, so none of demo's rows is left open.
    add("journal_nothing_open_after_complete", "demo", kLoadOpenTask, Rows{});
    // 09:30 novak starts another task; he had declined booking the time since 09:10.
    add("journal_close_at_declined_time", "novak", closeOpenTask(0, "", declined, false), Done{},
        Route::Script, "2026-03-02 09:30:00");
    // The closing row and the new start both take the declined 09:10 as their time. The 08:40 task
    // therefore counts 1800 s, and the next task starts at 09:10.
    add("journal_start_at_declined_time", "novak", startTask(kTaskNovakNext, declined), Done{}, Route::Script,
        "2026-03-02 09:30:00");
    // Row 7 is the new task: order 31 resolves, activity is 1, and every field given as 0 or empty
    // is NULL.
    add("journal_load_task_started_at_declined_time", "novak", kLoadOpenTask,
        Rows{{{"7", t0910, "1", "31", "3001", "Údržba strojního parku", null, null, null, null, null, null,
               null, null, null, null, null, null, null}}});
    // 09:40 demo starts task B again.
    add("journal_start_same_task_again", "demo", startTask(kTaskBAgain), Done{}, Route::Script,
        "2026-03-02 09:40:00");
    // Row 2 closes row 1: 08:00 to 08:30 is 1800 s, minus 300 gives 1500. Row 5 closes row 3 at
    // 09:00: 1800 - 3 - 600 (the pause since 08:50) = 1197, with Dokonceno 1. Row 6 closes row 4
    // at the declined 09:10 with 1800. Rows 7 and 8 stay open, with IDKolegy NULL.
    add("journal_rows", "demo", kJournalDump,
        Rows{
            {{"1", "2", "10", "20", null, "2", null, "2", null, "0", null, "demo", t0800, kNoteTwoLines},
             {"2", "1", "11", "20", null, "2", null, "2", null, "0", "1500", "demo", t0830, kNoteTwoLines},
             {"3", "5", "10", null, "7", "8", "7", null, "0", "0", null, "demo", t0830, null},
             {"4", "6", "10", "30", null, "4", "6", null, "1", "0", null, "novak", t0840,
              "Výjezd k zákazníkovi"},
             {"5", "3", "11", null, "7", "8", "7", null, "0", "1", "1197", "demo", t0900, null},
             {"6", "4", "11", "30", null, "4", "6", null, "1", "0", "1800", "novak", t0910,
              "Výjezd k zákazníkovi"},
             {"7", null, "10", "31", null, null, null, null, "1", "0", null, "novak", t0910, null},
             {"8", null, "10", null, "7", "8", "7", null, "0", "0", null, "demo", t0940, kNoteSecondShift}}});

    // Recent tasks: one entry per task, newest first, with the newest row's note.
    add("recent_tasks", "demo", kRecentTasks,
        Rows{{{null, null, "D-10", "Čep kloubu", "1010", "Dřevo Úpice", "500", "Servis a údržba", null, null,
               "0", "8", kNoteSecondShift, "7"},
              {"200", "Pásový dopravník PD-12", null, null, "1002", "Žďárské dopravníky", null, null, "P-200",
               "Dodávka dopravníků Žďár", null, "1", kNoteTwoLines, null}}});
    // demo's task B, started as rows 3 and 8, appears as one entry with ID 8 and row 8's note. The
    // rewritten task A appears with ID 1.
    types({NVarChar, NVarChar, NVarChar, NVarChar, Int, NVarChar, NVarChar, NVarChar, NVarChar, NVarChar, Int,
           Int, NVarChar, Int});
    // novak's two tasks: the newer one is row 7 with no note; the older one takes its note from
    // start row 4.
    add("recent_tasks_other_user", "novak", kRecentTasks,
        Rows{{{"3001", "Údržba strojního parku", null, null, null, null, null, null, null, null, "1", "7",
               null, null},
              {"300", "Servis čerpadel", null, null, "1004", "Čerpadla Hranice", "400", "Sklad", null, null,
               "1", "4", "Výjezd k zákazníkovi", null}}});
    // svoboda's start with a note longer than 2000 characters becomes journal row 9.
    add("journal_start_task_long_note", "svoboda", startTask({0, 0, 11, 0, 0, 3, longCzechNote(2100)}),
        Done{}, Route::Script, "2026-03-02 10:00:00");
    // The list returns only the first 2000 characters of the 2100-character note.
    add("recent_tasks_note_cut_to_2000", "svoboda", kRecentTasks,
        Rows{{{null, null, null, null, "2001", null, null, null, null, null, "3", "9", longCzechNote(2000),
               null}}});
    {
        // Eleven tasks in a row, one per organisation 1..11: open rows 10, 12, .. 30, each closed by
        // the next start. The list keeps the ten newest.
        std::string starts;
        // Each round closes the previous task and starts the next, with GO between the statements,
        // and the first close finds nothing. From row 10 on, starts get even IDs and closes odd
        // ones, so the eleventh start is row 30.
        for (int org = 1; org <= 11; ++org)
            starts += (org > 1 ? "\rGO\r" : "") + closeOpenTask(0, "", "GETDATE()", false) + "\rGO\r" +
                      startTask({0, 0, org, 0, 0, -1, ""});
        add("journal_start_eleven_tasks", "host", starts, Done{}, Route::Script, "2026-03-02 10:30:00");
        // The number and name of organisations 2 to 11, in that order. Organisation 1's task is
        // the eleventh newest and drops out, and the last entry has a NULL name.
        const std::vector<std::pair<std::string, Cell>> orgs = {{"1002", "Žďárské dopravníky"},
                                                                {"1003", "Elektro Šťastný"},
                                                                {"1004", "Čerpadla Hranice"},
                                                                {"1005", "Šroubárna Beneš"},
                                                                {"1006", "Sroubarna Export"},
                                                                {"1007", "D'Agostino Stavby"},
                                                                {"1010", "Dřevo Úpice"},
                                                                {"1011", "Kovo Třebíč"},
                                                                {"10", "OD Říčany"},
                                                                {"2001", null}};
        Rows newestTen;
        // Walks backwards so the newest entry, row 30 for organisation 11, comes first. Entry i
        // has ID 12 + 2 * i, so i = 0 is row 12.
        for (size_t i = orgs.size(); i-- > 0;)
            newestTen.rows.push_back({null, null, null, null, orgs[i].first, orgs[i].second, null, null, null,
                                      null, null, std::to_string(12 + 2 * i), null, null});
        add("recent_tasks_keeps_ten_newest", "host", kRecentTasks, newestTen);
    }

    // Lookups: the selection dialog's statements.
    add("order_dialog_typed_number", "demo", dialog(kOrderHead, kOpenOrders, "CisloZakazky", "10"),
        Rows{{{"10", "100", "Lisovací nástroj – revize", "Strojírny Kroměříž a.s."},
              {"11", "101", "Hydraulika lisu LH-250", "Strojírny Kroměříž a.s."},
              {"12", "102", "Elektroinstalace haly B", "Elektro Šťastný s.r.o."}}});
    // The project filter is appended inside the parentheses, and the typed 20 keeps orders 200 and
    // 202.
    add("order_dialog_children_of_project", "demo",
        dialog(kOrderHead, std::string(kOpenOrders) + kChildOfProject2, "CisloZakazky", "20"),
        Rows{{{"20", "200", "Pásový dopravník PD-12", "Žďárské dopravníky s.r.o."},
              {"22", "202", "Školení obsluhy dopravníků", null}}});
    // Sorted by the Czech alphabet (Š after S) of the database's Czech_CI_AS collation.
    add("order_name_dialog_sorted_by_ambiguous_name", "demo",
        dialog(kOrderNameHead, kOpenOrders, "nazev", ""),
        Rows{{{"12", "Elektroinstalace haly B", "102", "Elektro Šťastný s.r.o."},
              {"11", "Hydraulika lisu LH-250", "101", "Strojírny Kroměříž a.s."},
              {"10", "Lisovací nástroj – revize", "100", "Strojírny Kroměříž a.s."},
              {"32", "Oprava střechy skladu", "30010", "Dřevo Úpice v.o.s."},
              {"20", "Pásový dopravník PD-12", "200", "Žďárské dopravníky s.r.o."},
              {"30", "Servis čerpadel", "300", "Čerpadla Hranice a.s."},
              {"34", "Stavební úpravy dílny", "320", "D'Agostino Stavby s.r.o."},
              {"22", "Školení obsluhy dopravníků", "202", null},
              {"31", "Údržba strojního parku", "3001", null},
              {"33", "Výroba spojovacího materiálu", "310", "Šroubárna Beneš s.r.o."}}});
    // ORDER BY nazev resolves through the select list's Z.Nazev. The typed text adds nazev to the
    // WHERE, where both joined tables have such a column, so the statement fails with 209.
    add("order_name_dialog_typed_text_is_ambiguous", "demo",
        dialog(kOrderNameHead, kOpenOrders, "nazev", "hydr"), Error{209, "42000"});
    add("part_dialog", "demo",
        dialog("SELECT ID, SkupZbo, RegCis, Nazev1 FROM TabKmenZbozi", kUsableParts, "RegCis", ""),
        Rows{{{"7", "120", "D-10", "Čep kloubu"},
              {"1", "100", "D-1000", "Rám lisu LH-250"},
              {"2", "100", "D-1001", "Píst hydraulický Ø 80"},
              {"4", "100", "D-1003", "Deska upínací zesílená"},
              {"5", "110", "D-2000", "Buben hnací PD-12"},
              {"6", "110", "D-2001", "Válec napínací"}}});
    // The typed text is not escaped, so its _ matches any single character.
    add("part_dialog_typed_wildcard", "demo",
        dialog("SELECT ID, SkupZbo, RegCis, Nazev1 FROM TabKmenZbozi", kUsableParts, "RegCis", "D-1_0"),
        Rows{{{"1", "100", "D-1000", "Rám lisu LH-250"},
              {"2", "100", "D-1001", "Píst hydraulický Ø 80"},
              {"4", "100", "D-1003", "Deska upínací zesílená"}}});
    // LIKE ignores case, so deska finds Deska.
    add("part_name_dialog_typed_lower_case", "demo",
        dialog("SELECT ID, Nazev1, SkupZbo, RegCis FROM TabKmenZbozi", kUsableParts, "Nazev1", "deska"),
        Rows{{{"4", "Deska upínací zesílená", "100", "D-1003"}}});
    // LIKE reads the numeric CisloOrg as text, so 100 is a prefix of 1001 to 1007. Organisation 4
    // is missing because Stav=0 excludes it.
    add("org_dialog_typed_number", "demo",
        dialog("SELECT ID, CisloOrg, Firma FROM TabCisOrg", "Stav=0", "CisloOrg", "100"),
        Rows{{{"1", "1001", "Strojírny Kroměříž a.s."},
              {"2", "1002", "Žďárské dopravníky s.r.o."},
              {"3", "1003", "Elektro Šťastný s.r.o."},
              {"5", "1005", "Šroubárna Beneš s.r.o."},
              {"6", "1006", "Sroubarna Export GmbH"},
              {"7", "1007", "D'Agostino Stavby s.r.o."}}});
    // Czech order puts Š after S, and Ú and Ž near the end.
    add("org_name_dialog_sorted_czech", "demo",
        dialog("SELECT ID, Firma, CisloOrg FROM TabCisOrg", "Stav=0", "Firma", ""),
        Rows{{{"7", "D'Agostino Stavby s.r.o.", "1007"},
              {"8", "Dřevo Úpice v.o.s.", "1010"},
              {"3", "Elektro Šťastný s.r.o.", "1003"},
              {"10", "Obchodní dům Říčany a.s.", "10"},
              {"6", "Sroubarna Export GmbH", "1006"},
              {"1", "Strojírny Kroměříž a.s.", "1001"},
              {"5", "Šroubárna Beneš s.r.o.", "1005"},
              {"11", "Ústav jaderného výzkumu Řež", "2001"},
              {"2", "Žďárské dopravníky s.r.o.", "1002"}}});
    // nq doubles the typed apostrophe, and LIKE ignores case.
    add("org_name_dialog_typed_apostrophe", "demo",
        dialog("SELECT ID, Firma, CisloOrg FROM TabCisOrg", "Stav=0", "Firma", "d'ag"),
        Rows{{{"7", "D'Agostino Stavby s.r.o.", "1007"}}});
    add("centre_dialog_bookable_only", "demo",
        dialog("SELECT ID, Cislo, Nazev FROM TabStrom", kBookableCentres, "Cislo", ""),
        Rows{{{"2", "200", "Konstrukce"},
              {"3", "210", "Technologie"},
              {"4", "300", "Výroba – lisovna"},
              {"7", "500", "Servis a údržba"}}});
    // Case is ignored, but the accent must match: výroba finds Výroba.
    add("centre_dialog_typed_name", "demo",
        dialog("SELECT ID, Cislo, Nazev FROM TabStrom", kBookableCentres, "Nazev", "výroba"),
        Rows{{{"4", "300", "Výroba – lisovna"}}});
    // The project dialog does not filter on Ukonceno, so finished projects are listed too.
    add("project_dialog", "demo", dialog(kProjectHead, "Z.JeProjekt=1", "CisloZakazky", ""),
        Rows{{{"3", "P-090", "Rekonstrukce kotelny (ukončeno)"},
              {"1", "P-100", "Modernizace lisovny Kroměříž"},
              {"2", "P-200", "Dodávka dopravníků Žďár"}}});
    add("project_dialog_typed_name", "demo", dialog(kProjectHead, "Z.JeProjekt=1", "Nazev", "dod"),
        Rows{{{"2", "P-200", "Dodávka dopravníků Žďár"}}});

    // Lookups: typed text resolved on leaving an edit. Text compares ignore case and trailing
    // blanks but not accents.
    add("order_exit_exact", "demo",
        resolve("SELECT ID FROM TabZakazka", kOpenOrdersExit, "CisloZakazky", "300", false), Rows{{{"30"}}});
    // The prefix 300 also matches 3001 and 30010.
    add("order_exit_prefix_several", "demo",
        resolve("SELECT ID FROM TabZakazka", kOpenOrdersExit, "CisloZakazky", "300", true),
        Rows{{{"30"}, {"31"}, {"32"}}, true});
    // = ignores trailing blanks, so 300 followed by two blanks still matches exactly.
    add("order_exit_trailing_blanks", "demo",
        resolve("SELECT ID FROM TabZakazka", kOpenOrdersExit, "CisloZakazky", "300  ", false),
        Rows{{{"30"}}});
    // Order 201 does not pass kOpenOrdersExit, so the exact match finds nothing.
    add("order_exit_finished_order_not_found", "demo",
        resolve("SELECT ID FROM TabZakazka", kOpenOrdersExit, "CisloZakazky", "201", false), Rows{});
    add("order_exit_of_project_children", "demo",
        resolve("SELECT ID FROM TabZakazka", std::string(kOpenOrdersExit) + kChildOfProject2, "CisloZakazky",
                "202", false),
        Rows{{{"22"}}});
    // = ignores case, so SERVIS čerpadel finds Servis čerpadel.
    add("order_name_exit_ignores_case", "demo",
        resolve("SELECT ID FROM TabZakazka ", kOpenOrdersExit, "Nazev", "SERVIS čerpadel", false),
        Rows{{{"30"}}});
    // Without its accents, udrzba does not reach Údržba.
    add("order_name_exit_accents_matter", "demo",
        resolve("SELECT ID FROM TabZakazka ", kOpenOrdersExit, "Nazev", "udrzba", true), Rows{});
    add("order_name_exit_accented_prefix", "demo",
        resolve("SELECT ID FROM TabZakazka ", kOpenOrdersExit, "Nazev", "ÚDRŽBA", true), Rows{{{"31"}}});
    // = compares exactly, so d-10 finds only part 7 (D-10) and not D-1000 or the others.
    add("part_exit_exact_beats_prefix", "demo",
        resolve("SELECT ID FROM TabKmenZbozi", kUsableParts, "RegCis", "d-10", false), Rows{{{"7"}}});
    // The prefix D-100 finds parts 1, 2 and 4; kUsableParts excludes part 3.
    add("part_exit_prefix_skips_blocked", "demo",
        resolve("SELECT ID FROM TabKmenZbozi", kUsableParts, "RegCis", "D-100", true),
        Rows{{{"1"}, {"2"}, {"4"}}, true});
    add("org_exit_number", "demo", resolve("SELECT ID FROM TabCisOrg", "Stav=0", "CisloOrg", "10", false),
        Rows{{{"10"}}});
    // The prefix 101 matches only CisloOrg 1010, which is ID 8. The shorter 10 does not start with
    // 101.
    add("org_exit_number_prefix", "demo",
        resolve("SELECT ID FROM TabCisOrg", "Stav=0", "CisloOrg", "101", true), Rows{{{"8"}}});
    // Comparing the numeric CisloOrg with text that is not a number fails with 245.
    add("org_exit_text_in_number_fails", "demo",
        resolve("SELECT ID FROM TabCisOrg", "Stav=0", "CisloOrg", "Beneš", false), Error{245, "22018"});
    // šroubárna reaches only Šroubárna Beneš, and sroubarna in the next case reaches only
    // Sroubarna Export.
    add("org_name_exit_accents_matter", "demo",
        resolve("SELECT ID FROM TabCisOrg", "Stav=0", "Firma", "šroubárna", true), Rows{{{"5"}}});
    add("org_name_exit_without_accents", "demo",
        resolve("SELECT ID FROM TabCisOrg", "Stav=0", "Firma", "sroubarna", true), Rows{{{"6"}}});
    // An organisation with Stav not 0 is not found, even by its full name.
    add("org_name_exit_inactive_not_found", "demo",
        resolve("SELECT ID FROM TabCisOrg", "Stav=0", "Firma", "Čerpadla Hranice a.s.", false), Rows{});
    // The empty filter leaves out the bookable test, so centre 400 resolves even though the dialog
    // does not list it.
    add("centre_exit_not_bookable_resolves", "demo",
        resolve("SELECT ID FROM TabStrom", "", "Cislo", "400", false), Rows{{{"6"}}});
    // Projects resolve with no filter, and = ignores case, so p-200 finds P-200.
    add("project_exit_resolves_any_order", "demo",
        resolve("SELECT ID FROM TabZakazka", "", "CisloZakazky", "p-200", false), Rows{{{"2"}}});

    // Lookups: refilling an edit pair by identifier.
    add("refill_order_with_receiver", "demo",
        "SELECT Z.CisloZakazky, Z.Nazev, CO.ID   FROM TabZakazka Z     LEFT OUTER JOIN TabCisOrg CO ON "
        "(CO.CisloOrg=Z.Prijemce)   WHERE Z.ID=12 AND Z.JeProjekt=0",
        Rows{{{"102", "Elektroinstalace haly B", "3"}}});
    // The LEFT OUTER JOIN keeps an order without a receiver and gives NULL for CO.ID.
    add("refill_order_without_receiver", "demo",
        "SELECT Z.CisloZakazky, Z.Nazev, CO.ID   FROM TabZakazka Z     LEFT OUTER JOIN TabCisOrg CO ON "
        "(CO.CisloOrg=Z.Prijemce)   WHERE Z.ID=22 AND Z.JeProjekt=0",
        Rows{{{"202", "Školení obsluhy dopravníků", null}}});
    // ID 1 is a project, so JeProjekt=0 leaves no row.
    add("refill_order_is_no_project", "demo",
        "SELECT Z.CisloZakazky, Z.Nazev, CO.ID   FROM TabZakazka Z     LEFT OUTER JOIN TabCisOrg CO ON "
        "(CO.CisloOrg=Z.Prijemce)   WHERE Z.ID=1 AND Z.JeProjekt=0",
        Rows{});
    add("refill_part", "demo", "SELECT RegCis, Nazev1 FROM TabKmenZbozi WHERE ID=2",
        Rows{{{"D-1001", "Píst hydraulický Ø 80"}}});
    // No part has ID 0, so the refill returns nothing.
    add("refill_part_none", "demo", "SELECT RegCis, Nazev1 FROM TabKmenZbozi WHERE ID=0", Rows{});
    add("refill_org", "demo", "SELECT CisloOrg, Firma FROM TabCisOrg WHERE ID=7",
        Rows{{{"1007", "D'Agostino Stavby s.r.o."}}});
    add("refill_centre", "demo", "SELECT Cislo, Nazev FROM TabStrom WHERE ID=4",
        Rows{{{"300", "Výroba – lisovna"}}});
    add("refill_project", "demo", "SELECT CisloZakazky, Nazev FROM TabZakazka WHERE ID=1",
        Rows{{{"P-100", "Modernizace lisovny Kroměříž"}}});

    // Settings: the first save inserts the row, later saves update it; true is written as -1.
    add("settings_first_save", "svoboda", saveSettings(true, false, true, 20, 10, 3), Done{}, Route::Script);
    add("settings_after_first_save", "svoboda", kUserSettings,
        Rows{{{null, "1", "0", "1", "20", "10", "3"}}});
    // The second save finds the row written by the first save and updates it.
    add("settings_save_again", "svoboda", saveSettings(false, false, true, 0, 5, 3), Done{}, Route::Script);
    add("settings_after_second_save", "svoboda", kUserSettings, Rows{{{null, "0", "0", "1", "0", "5", "3"}}});
    // demo already has an _Ext row, so this save updates it and _KodCinnosti keeps its 0.
    add("settings_update_existing", "demo", saveSettings(false, true, false, 45, 0, 1), Done{},
        Route::Script);
    add("settings_after_update", "demo", kUserSettings, Rows{{{"0", "0", "1", "0", "45", "0", "1"}}});

    // Conversions the journal statements rely on.
    add("date_literals_under_dmy", "demo",
        "SELECT CONVERT(datetime, '02.03.2026 08:20:00'), CONVERT(datetime, '20260302 08:20:00'), "
        "CONVERT(datetime, '2026-03-02 08:20:00')",
        Rows{{{"2026-03-02 08:20:00.000", "2026-03-02 08:20:00.000", "2026-02-03 08:20:00.000"}}});
    // Under novak's DATEFORMAT mdy, 02.03.2026 reads as 3 February.
    add("dateformat_changed_in_other_session", "novak",
        "SET DATEFORMAT mdy\rSELECT CONVERT(datetime, '02.03.2026')", Rows{{{"2026-02-03 00:00:00.000"}}});
    // demo's session still reads the same literal as 2 March.
    add("dateformat_is_per_session", "demo", "SELECT CONVERT(datetime, '02.03.2026')",
        Rows{{{"2026-03-02 00:00:00.000"}}});
    // Puts novak back on dmy for the novak cases that follow.
    add("dateformat_restored", "novak", "SET DATEFORMAT dmy", Done{}, Route::Script);
    // DATEDIFF counts boundaries crossed. 3 ms across a second boundary gives 1, and 997 ms inside
    // one second gives 0. One second across a minute boundary gives 1, and a reversed pair gives a
    // negative number.
    add("datediff_counts_boundaries", "demo",
        "SELECT DATEDIFF(second, '02.03.2026 08:00:00.997', '02.03.2026 08:00:01.000'), "
        "DATEDIFF(second, '02.03.2026 08:00:00.000', '02.03.2026 08:00:00.997'), "
        "DATEDIFF(minute, '02.03.2026 08:00:59', '02.03.2026 08:01:00'), "
        "DATEDIFF(second, '02.03.2026 08:30:00', '02.03.2026 08:00:00')",
        Rows{{{"1", "0", "1", "-1800"}}});

    // Errors as they reach the program.
    add("syntax_error", "demo", "SELECT ID FROM TabZakazka WHERE CisloZakazky=N'100' AND",
        Error{102, "42000"});
    // TabKmenZbozi has Nazev1 but no Nazev, so the query fails with 207.
    add("unknown_column", "demo", "SELECT ID, Nazev FROM TabKmenZbozi WHERE ID=1", Error{207, "42S22"});
    add("unknown_table", "demo", "SELECT ID FROM TabZakazky", Error{208, "42S02"});
    // demo still has task B open as row 8, so the IF NOT EXISTS guard inserts nothing and the
    // batch succeeds.
    add("journal_start_while_open_inserts_nothing", "demo", startTask(kTaskB), Done{}, Route::Script);
    // DatumPor is NOT NULL, so inserting NULL fails with 515.
    add("journal_insert_without_time_fails", "demo",
        "INSERT INTO GTabExtEvidenceUkolu(Akce, Autor, DatumPor) VALUES(10, SUSER_SNAME(), NULL)",
        Error{515, "23000"}, Route::Script);
    // demo's _Ext row with ID 1 already exists, so the plain insert breaks the key.
    add("settings_insert_duplicate_fails", "demo",
        "INSERT INTO TabCisZam_Ext (ID, _InfoPovolit, _InfoZobrAutomaticky, _InfoAlwaysOnTop, "
        "_VarovaniProdleva, _VarovaniVyberZakazky) VALUES (1, 0, 0, 0, 0, 0)",
        Error{2627, "23000"}, Route::Script);
    // 31 digits exceed the width of Cislo, so the insert is refused with 8152.
    add("too_long_text_fails", "demo",
        "INSERT INTO TabStrom (ID, Cislo, Nazev) VALUES (99, N'" + std::string(31, '9') +
            "', N'Příliš dlouhé')",
        Error{8152, "22001"}, Route::Script);
    // A conversion error ends the batch: no closing row with a NULL time, no link, the task stays open.
    // FreeTDS reports the server's 242 as 22007 (Microsoft's drivers say 22008).
    add("journal_close_at_impossible_date_fails", "novak",
        closeOpenTask(0, "", nq("31.02.2026 09:10:00"), false), Error{242, "22007"}, Route::Script,
        "2026-03-02 11:00:00");
    // The same row as after the declined-time start: row 7 still has IDKolegy NULL.
    add("journal_task_still_open_after_failed_close", "novak", kLoadOpenTask,
        Rows{{{"7", t0910, "1", "31", "3001", "Údržba strojního parku", null, null, null, null, null, null,
               null, null, null, null, null, null, null}}});
    // 30 journal rows: the 8 from the timeline, svoboda's row 9, and rows 10 to 30 from the
    // eleven-task run. The failed inserts added none, and TabStrom keeps its 7 rows.
    add("failed_writes_left_nothing", "demo",
        "SELECT (SELECT COUNT(*) FROM GTabExtEvidenceUkolu), (SELECT COUNT(*) FROM TabStrom)",
        Rows{{{"30", "7"}}});
    return c;
}

}  // namespace

const std::string& sessionSettings() {
    return kSessionSettings;
}

const std::vector<Case>& statementCases() {
    // Built on the first call and kept for the rest of the process. C++ guarantees that the static
    // is initialised only once, even with concurrent callers.
    static const std::vector<Case> cases = buildCases();
    return cases;
}

}  // namespace korvitan::simtest

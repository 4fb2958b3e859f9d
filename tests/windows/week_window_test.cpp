// The "Můj týden" window against the simulator, over the demo login's week written by the journal.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTableView>
#include <QTemporaryDir>

#include "journal/journal.h"
#include "week_journal.h"
#include "windows/week_table_model.h"
#include "windows/week_window.h"

using namespace korvitan;
using namespace korvitan::windows;

namespace {

// CSV as a spreadsheet reads it: fields split at ";" outside quotes, "" inside quotes a quote.
std::vector<QStringList> parseCsv(const QString& text) {
    // Rows are pushed only when CR LF is met outside quotes, so a last row without its CR LF is
    // not returned; the export test's row count relies on every line ending in CR LF.
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote adds one quote and skips the second; a single quote
            // ends the quoted part.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// Display texts of one row in the model's current row order, so on the view's model it follows any
// sorting.
QStringList shownRow(const QAbstractItemModel& m, int row) {
    QStringList fields;
    for (int c = 0; c < m.columnCount(); ++c) fields << m.index(row, c).data().toString();
    return fields;
}

class WeekWindowTest : public korvitan::test::DemoWeekTest {
protected:
    void SetUp() override {
        DemoWeekTest::SetUp();
        // A skipped or fatally failed base setup leaves nothing to read, so the rest is not run.
        if (IsSkipped() || HasFatalFailure()) return;
        // The open task's id, which runningHere hands to the window.
        runningId = journal::Journal(sql).loadOpenTask().id;
        // Batches sent during setup are dropped so each test sees only what the window sends.
        sim->clearBatches();
    }

    // The callbacks write into the fixture's fields, so a test sets the CSV path and reads the
    // proposed name and the errors.
    std::unique_ptr<WeekWindow> Window() {
        WeekWindowInputs in;
        in.clock = &clock;
        // Code 2's name holds a semicolon so the CSV export must quote it; any other code has no
        // name.
        in.activityName = [](qint32 code) {
            return code == 1   ? QStringLiteral("Montáž")
                   : code == 2 ? QStringLiteral("Oprava; servis")
                               : QString();
        };
        in.runningHere = [this] {
            return journal::RunningHere{runningId, 2 * 3600 - korvitan::test::kRunningPauseSeconds};
        };
        // An empty csvPath acts as a cancelled dialog, as the export test uses it.
        in.askCsvPath = [this](QWidget*, const QString& proposed) {
            proposedPath = proposed;
            return csvPath;
        };
        in.showError = [this](const QString& text) { errors << text; };
        return std::make_unique<WeekWindow>(sql, in);
    }

    template <class T>
    static T* child(QObject& w, const char* name) {
        T* found = w.findChild<T*>(QLatin1String(name));
        // EXPECT_NE is non-fatal: a missing object is reported by its name and null is still
        // returned.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    qint32 runningId = 0;
    // A fixed clock makes the this-week button land on the same Monday in every run.
    ManualClock clock{fromQDateTime(korvitan::test::kWeekNow)};
    QTemporaryDir dir;
    QString csvPath;
    QString proposedPath;
    QStringList errors;
};

}  // namespace

TEST_F(WeekWindowTest, TableAndChartShowTheWeekToTheSecond) {
    auto w = Window();
    w->showWeekOf(korvitan::test::kWeekNow.date());
    QAbstractItemModel& table = *child<QTableView>(*w, "TableTyden")->model();
    struct Line {
        QStringList texts;              // order, part, organisation, cost centre, project, activity
        std::array<qint64, 8> seconds;  // Monday to Sunday, the week
    };
    // Rows in unsorted order: the line with no order, the orders by text, then the totals line;
    // each seconds array ends with the week total, e.g. 9000 + 16200 = 25200.
    const Line lines[] = {
        {{"", "", "", "", "", ""}, {6300, 0, 0, 0, 0, 0, 0, 6300}},
        {{"100 - Lisovací nástroj – revize", "D-1000 - Rám lisu LH-250", "", "", "", "Montáž"},
         {9000, 0, 0, 16200, 0, 0, 0, 25200}},
        {{"101 - Hydraulika lisu LH-250", "", "", "", "", "Oprava; servis"}, {8100, 0, 0, 0, 0, 0, 0, 8100}},
        {{"102 - Elektroinstalace haly B", "", "1003 - Elektro Šťastný s.r.o.", "200 - Konstrukce",
          "P-100 - Modernizace lisovny Kroměříž", "Oprava; servis"},
         {0, 16200, 0, 0, 0, 0, 0, 16200}},
        {{"200 - Pásový dopravník PD-12", "", "", "", "", "Montáž"}, {0, 28800, 0, 6600, 0, 0, 0, 35400}},
        {{"300 - Servis čerpadel", "", "", "", "", "Montáž"}, {0, 0, 7200, 0, 0, 0, 0, 7200}},
        {{"3001 - Údržba strojního parku", "", "", "", "", "Montáž"}, {0, 0, 3600, 0, 0, 0, 0, 3600}},
        {{"30010 - Oprava střechy skladu", "", "", "", "", "Montáž"}, {0, 0, 3600, 0, 0, 0, 0, 3600}},
        {{"310 - Výroba spojovacího materiálu", "", "", "", "", "Montáž"}, {0, 0, 2400, 0, 0, 0, 0, 2400}},
        {{"320 - Stavební úpravy dílny", "", "", "", "", "Montáž"}, {0, 0, 1200, 0, 0, 0, 0, 1200}},
        {{"Celkem", "", "", "", "", ""}, {23400, 45000, 18000, 22800, 0, 0, 0, 109200}},
    };
    ASSERT_EQ(table.rowCount(), static_cast<int>(std::size(lines)));
    for (int r = 0; r < table.rowCount(); ++r) {
        const Line& line = lines[r];
        SCOPED_TRACE(line.texts[0].toStdString());
        // The columns before Pondeli are the six text columns of Line::texts.
        for (int c = 0; c < WeekTableModel::Pondeli; ++c)
            EXPECT_EQ(table.index(r, c).data().toString(), line.texts[c]);
        // Eight cells: seven days, then the week total.
        for (int d = 0; d < 8; ++d) {
            const QModelIndex cell = table.index(r, WeekTableModel::Pondeli + d);
            EXPECT_EQ(cell.data(WeekTableModel::kSortRole).toLongLong(), line.seconds[d]) << d;
            // A zero day shows as an empty cell except in the totals line and the week-total
            // column, which show hoursText of zero.
            const bool empty = line.seconds[d] == 0 && r < table.rowCount() - 1 && d < 7;
            EXPECT_EQ(cell.data().toString(), empty ? QString() : journal::hoursText(line.seconds[d])) << d;
        }
    }
    // 35400 s is 590 minutes, so 9:50.
    EXPECT_EQ(table.index(4, WeekTableModel::Celkem).data().toString(), "9:50");
    EXPECT_EQ(table.headerData(WeekTableModel::Pondeli + 3, Qt::Horizontal).toString(), "Čt 5. 3.");

    // The chart: one set per stack, hours to the second; the day's total over each bar.
    QChart* chart = child<QChartView>(*w, "ChartTyden")->chart();
    ASSERT_EQ(chart->series().size(), 1);
    auto* series = qobject_cast<QStackedBarSeries*>(chart->series()[0]);
    ASSERT_NE(series, nullptr);
    // The five orders with the largest week totals come first in descending order, then the other
    // four summed into Ostatní (3600 + 3600 + 2400 + 1200 = 10800), then the line with no order.
    const std::vector<std::pair<QString, std::array<qint64, 7>>> stacks = {
        {"200 - Pásový dopravník PD-12", {0, 28800, 0, 6600, 0, 0, 0}},
        {"100 - Lisovací nástroj – revize", {9000, 0, 0, 16200, 0, 0, 0}},
        {"102 - Elektroinstalace haly B", {0, 16200, 0, 0, 0, 0, 0}},
        {"101 - Hydraulika lisu LH-250", {8100, 0, 0, 0, 0, 0, 0}},
        {"300 - Servis čerpadel", {0, 0, 7200, 0, 0, 0, 0}},
        {"Ostatní", {0, 0, 10800, 0, 0, 0, 0}},
        {"Bez zakázky", {6300, 0, 0, 0, 0, 0, 0}},
    };
    const QList<QBarSet*> sets = series->barSets();
    ASSERT_EQ(sets.size(), static_cast<qsizetype>(stacks.size()));
    for (size_t i = 0; i < stacks.size(); ++i) {
        EXPECT_EQ(sets[i]->label(), stacks[i].first);
        for (int d = 0; d < 7; ++d)
            EXPECT_EQ(std::llround(sets[i]->at(d) * 3600), stacks[i].second[d]) << i << d;
    }
    QStringList totals;
    // Day totals are text items that are children of the chart, one per day in order, with empty
    // text for a day without time.
    for (QGraphicsItem* item : chart->childItems())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            totals << text->text();
    EXPECT_EQ(totals, (QStringList{"6:30", "12:30", "5:00", "6:20", "", "", ""}));

    // The week's 109200 s make 30:20.
    EXPECT_EQ(child<QLabel>(*w, "LabelCelkem")->text(), "Celkem za týden: 30:20");
    QLabel* shortDays = child<QLabel>(*w, "LabelPodUvazkem");
    EXPECT_EQ(shortDays->text(), "Dnů pod úvazkem: 2");
    EXPECT_TRUE(shortDays->styleSheet().contains("color"));
    EXPECT_EQ(shortDays->toolTip(), "Po 2. 3., St 4. 3.");
    EXPECT_EQ(child<QLabel>(*w, "LabelTyden")->text(), "Týden 10: 2. 3. – 8. 3. 2026");
}

TEST_F(WeekWindowTest, EachWeekShownIsOneStatement) {
    auto w = Window();
    w->showWeekOf(korvitan::test::kWeekNow.date());
    struct Step {
        const char* button;
        QDate monday;
        QString total;
        QString shortDays;
    };
    // Each step starts from the week the previous step left.
    const Step steps[] = {
        {"ButtonPredchozi", QDate(2026, 2, 23), "Celkem za týden: 8:00", "Dnů pod úvazkem: 4"},
        {"ButtonDalsi", QDate(2026, 3, 2), "Celkem za týden: 30:20", "Dnů pod úvazkem: 2"},
        {"ButtonDalsi", QDate(2026, 3, 9), "Celkem za týden: 0:00", "Dnů pod úvazkem: 0"},
        {"ButtonTentoTyden", QDate(2026, 3, 2), "Celkem za týden: 30:20", "Dnů pod úvazkem: 2"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button);
        sim->clearBatches();
        child<QPushButton>(*w, s.button)->click();
        const auto batches = sim->batches();
        // Each navigation reads the week with exactly one batch, known by its leading marker.
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_TRUE(QString::fromStdString(batches[0].text).startsWith("/*frWeek001*/"));
        EXPECT_EQ(w->monday(), s.monday);
        EXPECT_EQ(child<QLabel>(*w, "LabelCelkem")->text(), s.total);
        EXPECT_EQ(child<QLabel>(*w, "LabelPodUvazkem")->text(), s.shortDays);
    }
    // A failed reading is said, and the week shown stays.
    sim->failNextBatch("/*frWeek001*/", 1205, 13, "Transaction was deadlocked.");
    child<QPushButton>(*w, "ButtonDalsi")->click();
    // The failure reaches showError once and carries the server's text.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("Transaction was deadlocked.")) << errors[0].toStdString();
    EXPECT_EQ(w->monday(), QDate(2026, 3, 2));
    EXPECT_EQ(child<QLabel>(*w, "LabelCelkem")->text(), "Celkem za týden: 30:20");
}

TEST_F(WeekWindowTest, SortingKeepsTheTotalsLineLast) {
    auto w = Window();
    QTableView* view = child<QTableView>(*w, "TableTyden");
    QAbstractItemModel* shown = view->model();
    // Fatal mode aborts the test on any model inconsistency during the reads and sorts below.
    QAbstractItemModelTester tester(shown, QAbstractItemModelTester::FailureReportingMode::Fatal);
    w->showWeekOf(korvitan::test::kWeekNow.date());
    for (int column = 0; column < WeekTableModel::ColumnCount; ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(std::to_string(column) + (order == Qt::AscendingOrder ? " asc" : " desc"));
            view->sortByColumn(column, order);
            const int last = shown->rowCount() - 1;
            EXPECT_TRUE(shown->index(last, 0).data(WeekTableModel::kTotalsRole).toBool());
            EXPECT_EQ(shown->index(last, 0).data().toString(), "Celkem");
            // Text columns are checked only for the totals line; numeric ones also for order by
            // raw seconds.
            if (column < WeekTableModel::Pondeli)
                continue;
            // From 1 up to before last, the pairs cover every row except the totals line.
            for (int r = 1; r < last; ++r) {
                const qint64 before =
                    shown->index(r - 1, column).data(WeekTableModel::kSortRole).toLongLong();
                const qint64 after = shown->index(r, column).data(WeekTableModel::kSortRole).toLongLong();
                EXPECT_TRUE(order == Qt::AscendingOrder ? before <= after : before >= after) << r;
            }
        }
    }
    // A week read anew keeps the sort and the totals line last.
    view->sortByColumn(WeekTableModel::Celkem, Qt::DescendingOrder);
    w->showWeekOf(korvitan::test::kWeekNow.date());
    // The largest week total, 35400 s, comes first after the new read.
    EXPECT_EQ(shown->index(0, 0).data().toString(), "200 - Pásový dopravník PD-12");
    EXPECT_EQ(shown->index(shown->rowCount() - 1, 0).data().toString(), "Celkem");
}

TEST_F(WeekWindowTest, CsvHoldsTheTableAsShown) {
    auto w = Window();
    w->showWeekOf(korvitan::test::kWeekNow.date());
    QTableView* view = child<QTableView>(*w, "TableTyden");
    // The sort makes the test check that the export follows the view's order.
    view->sortByColumn(WeekTableModel::Celkem, Qt::DescendingOrder);
    csvPath = dir.filePath("týden.csv");
    child<QPushButton>(*w, "ButtonExport")->click();
    EXPECT_TRUE(proposedPath.endsWith("muj_tyden_2026-03-02.csv")) << proposedPath.toStdString();

    QFile f(csvPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The three leading bytes are removed before the rest is decoded as UTF-8.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(text.contains(";\"Oprava; servis\";"));
    const std::vector<QStringList> rows = parseCsv(text);
    const QAbstractItemModel& shown = *view->model();
    // One header line plus one line for each shown row, the totals line included.
    ASSERT_EQ(rows.size(), static_cast<size_t>(shown.rowCount() + 1));
    QStringList header;
    for (int c = 0; c < shown.columnCount(); ++c) header << shown.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(rows[0], header);
    EXPECT_EQ(rows[0][WeekTableModel::Pondeli], "Po 2. 3.");
    for (int r = 0; r < shown.rowCount(); ++r)
        EXPECT_EQ(rows[static_cast<size_t>(r) + 1], shownRow(shown, r)) << r;
    EXPECT_EQ(rows[1][0], "200 - Pásový dopravník PD-12");
    EXPECT_EQ(rows.back()[WeekTableModel::Celkem], "30:20");

    EXPECT_TRUE(errors.isEmpty());

    // A folder that is not there: the user reads why, and an earlier file stays whole.
    csvPath = dir.filePath("chybí/týden.csv");
    // A folder that does not exist makes exportCsv return false and name the path with native
    // separators.
    EXPECT_FALSE(w->exportCsv());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Soubor " + QDir::toNativeSeparators(csvPath) + " nelze zapsat: "))
        << errors[0].toStdString();
    csvPath = dir.filePath("týden.csv");

    // Cancelled: nothing written.
    QFile::remove(csvPath);
    const QString cancelled = csvPath;
    csvPath.clear();
    EXPECT_FALSE(w->exportCsv());
    EXPECT_FALSE(QFile::exists(cancelled));
}

TEST(WeekCsv, FieldsAreQuotedOnlyWhereTheyMustBe) {
    // A semicolon, quote, LF or CR makes a field quoted, with quotes doubled; a comma or an empty
    // field is written unchanged.
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"100 - Lisovací nástroj – revize", "100 - Lisovací nástroj – revize"},
        {"a;b", "\"a;b\""},
        {"palec 3\"", "\"palec 3\"\"\""},
        {"řádek\ndalší", "\"řádek\ndalší\""},
        {"cr\rlf", "\"cr\rlf\""},
        {"a,b", "a,b"},
    };
    for (const auto& [field, written] : cases) EXPECT_EQ(csvField(field), written) << field.toStdString();
}

TEST_F(WeekWindowTest, PlaceIsKeptPerUser) {
    const QString file = dir.filePath("places.ini");
    const QString demo = placementKey("sql", "Vyroba", "demo"),
                  novak = placementKey("sql", "Vyroba", "novak");
    // Opens a fresh window that keeps its place under key in the ini file, and returns where it
    // shows.
    const auto shown = [&](const QString& key) {
        auto w = Window();
        w->rememberPlacement(key, file);
        w->show();
        return w->geometry();
    };
    const QRect place(30, 40, 700, 500);
    {
        auto w = Window();
        w->rememberPlacement(demo, file);
        w->show();
        // The window is moved while shown and hidden before it is destroyed; the next window under
        // demo must open there.
        w->setGeometry(place);
        w->hide();
    }
    EXPECT_EQ(shown(demo), place);
    // Another user on the same workstation: where a window nobody moved opens.
    EXPECT_EQ(shown(novak), shown(placementKey("sql", "Vyroba", "nikdo")));
    EXPECT_NE(shown(novak), place);
}

// KORVITAN_SCREENSHOTS=<folder>: the window's picture for the README.
TEST_F(WeekWindowTest, Screenshot) {
    const QString folder = qEnvironmentVariable("KORVITAN_SCREENSHOTS");
    // Normal runs skip this test and write no file.
    if (folder.isEmpty())
        GTEST_SKIP() << "KORVITAN_SCREENSHOTS not set";
    auto w = Window();
    w->resize(1340, 820);
    w->showWeekOf(korvitan::test::kWeekNow.date());
    w->show();
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(QDir(folder).filePath("my_week.png")));
}

// What the selection dialog costs over the database layer for a long list, measured side by side in
// one run against the simulator (offscreen):
//   - from choose's call until the dialog has painted its rows, against the layer fetching the same
//     statement alone (goal: ratio at most 1.2);
//   - the heap the open dialog holds, against the heap of the fetched rows alone (goal: at most +30%);
//   - Ctrl+End to the last row, and one keystroke of the incremental search that finds nothing, so
//     that it runs through the whole list (goal: each under 50 ms).
//
//   build/bench/lookup/lookup_bench [rows]
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "db/sql_session.h"
#include "lookup/selection_dialog.h"
#include "lookup/row_buffer_model.h"
#include "sim_server.h"

using namespace korvitan;
using namespace korvitan::lookup;

namespace {

const QString kHead = QStringLiteral("SELECT ID, SkupZbo, RegCis, Nazev1 FROM TabKmenZbozi");
const QString kWhere = QStringLiteral("Dilec=1 AND Blokovano=0");
const LookupQuery kParts = {
    .select = kHead,
    .where = kWhere,
    .column = QStringLiteral("RegCis"),
    .columns = {{QString(), 0},
                {QStringLiteral("SZ"), 10},
                {QStringLiteral("Reg. číslo"), 30},
                {QStringLiteral("Název"), 60}},
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

qint64 HeapInUse() { return static_cast<qint64>(mallinfo2().uordblks); }

double Millis(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

void Key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

struct DialogFigures {
    double showMs = 0;
    qint64 heapBytes = 0;
    double scrollMs = 0;
    double searchMs = 0;
    int rows = 0;
    bool lastRowFocused = false;
};

// Opens the dialog through choose and measures inside its modal loop.
DialogFigures MeasureDialog(db::SqlSession& sql) {
    DialogFigures f;
    const qint64 heapBefore = HeapInUse();
    QElapsedTimer t;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<SelectionDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        QTableView* list = d->findChild<QTableView*>("dxTreeList1");
        list->viewport()->repaint();  // the rows are on screen
        f.showMs = Millis(t);
        f.heapBytes = HeapInUse() - heapBefore;
        f.rows = d->model()->rowCount();

        QElapsedTimer step;
        step.start();
        Key(list, Qt::Key_End, Qt::ControlModifier);
        list->viewport()->repaint();
        f.scrollMs = Millis(step);
        f.lastRowFocused = list->currentIndex().row() == f.rows - 1;

        Key(list, Qt::Key_Home, Qt::ControlModifier);
        step.start();
        Key(list, Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));  // no group starts with X
        list->viewport()->repaint();
        f.searchMs = Millis(step);
        d->reject();
    });
    t.start();
    SelectionDialog::choose(sql, kParts, 0, QString(), nullptr);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rowCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;

    korvitan::test::SimServer sim;
    db::SqlSession sql;
    QString error;
    if (!sql.open("bench", error, QString::fromStdString(sim.serverName()), "KorvitanDemo", "demo", "demo",
                  false)) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("Filling %d parts...\n", rowCount);
    sql.execScript("DELETE FROM TabKmenZbozi");
    for (int start = 0; start < rowCount; start += 1000) {
        QString insert = "INSERT INTO TabKmenZbozi (ID, SkupZbo, RegCis, Nazev1, Dilec, Blokovano) VALUES ";
        for (int i = start; i < std::min(rowCount, start + 1000); ++i)
            insert += QStringLiteral("%1(%2, N'%3', N'D-%4', N'Dílec č. %2 – přírubový spoj', 1, 0)")
                          .arg(i > start ? "," : "")
                          .arg(i + 1)
                          .arg(100 + i % 900)
                          .arg(i + 1, 6, 10, QLatin1Char('0'));
        sql.execScript(insert);
    }
    const QString statement = kHead + " WHERE " + kWhere + " ORDER BY RegCis";

    MeasureDialog(sql);  // warm-up: fonts, styles, the first window
    std::vector<double> fetchTimes, showTimes, scrollTimes, searchTimes;
    qint64 rowsHeap = 0, dialogHeap = 0;
    DialogFigures last;
    QElapsedTimer t;
    for (int i = 0; i < 5; ++i) {
        const qint64 before = HeapInUse();
        t.start();
        {
            auto q = sql.createQuery();
            q->lines << statement;
            q->open();
            fetchTimes.push_back(Millis(t));
            rowsHeap = HeapInUse() - before;
        }
        last = MeasureDialog(sql);
        showTimes.push_back(last.showMs);
        scrollTimes.push_back(last.scrollMs);
        searchTimes.push_back(last.searchMs);
        dialogHeap = last.heapBytes;
    }

    const double fetch = Median(fetchTimes), show = Median(showTimes);
    std::printf("\nrows listed: %d, Ctrl+End focused the last row: %s\n", last.rows, last.lastRowFocused ? "yes" : "NO");
    std::printf("%-40s %10.1f ms\n", "layer fetch alone, median", fetch);
    std::printf("%-40s %10.1f ms   ratio %.3f (goal <= 1.2)\n", "choose() until rows painted, median", show,
                show / fetch);
    std::printf("%-40s %10.1f MB\n", "heap of the fetched rows", static_cast<double>(rowsHeap) / 1048576.0);
    std::printf("%-40s %10.1f MB   +%.1f%% (goal <= +30%%)\n", "heap of the open dialog",
                static_cast<double>(dialogHeap) / 1048576.0,
                100.0 * static_cast<double>(dialogHeap - rowsHeap) / static_cast<double>(rowsHeap));
    std::printf("%-40s %10.2f ms   (goal < 50 ms)\n", "Ctrl+End to the last row, median", Median(scrollTimes));
    std::printf("%-40s %10.2f ms   (goal < 50 ms)\n", "search keystroke without a hit, median", Median(searchTimes));
    return 0;
}

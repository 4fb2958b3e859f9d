/*
 * A top-level window for one week of the user's journal: buttons to move between weeks, a stacked
 * bar chart of hours per day with a bold total above each bar, the sortable table and summary
 * labels. showWeekOf loads the week containing a given day, summarizes it into week_ and pushes
 * that into the model, the chart and the labels, in that order. Button actions run through
 * guarded, which passes exceptions to inputs_.showError when that callback is set. The constructor
 * loads no week; week_ stays as default-constructed until showWeekOf runs. Window placement is
 * saved only after rememberPlacement has created placement_.
 */
#include "week_window.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>
#include <stdexcept>

#include "db/error_text.h"
#include "windows/week_table_model.h"

namespace korvitan::windows {

namespace {

// Text columns are cut here (the full text is in the tooltip); widths set once, since fitting
// them to their contents first would lay the table out twice.
constexpr int kTextColumnWidth = 140;
constexpr int kHoursColumnWidth = 58;

// Example: 5400 seconds give 1.5 hours.
double hours(qint64 seconds) {
    return static_cast<double>(seconds) / 3600.0;
}

// Used when the inputs supply no askCsvPath; a cancelled dialog returns an empty path.
QString defaultCsvPath(QWidget* parent, const QString& proposed) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Export do CSV"), proposed,
                                        QStringLiteral("Soubory CSV (*.csv);;Všechny soubory (*)"));
}

}  // namespace

WeekWindow::WeekWindow(db::SqlSession& sql, WeekWindowInputs inputs, QWidget* parent)
    : QWidget(parent), sql_(sql), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("FMujTyden"));
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Můj týden"));
    if (!inputs_.askCsvPath)
        inputs_.askCsvPath = defaultCsvPath;
    createChart();
    createTable();
    createButtons();

    auto* top = new QHBoxLayout;
    top->addWidget(previous_);
    top->addWidget(thisWeek_);
    top->addWidget(next_);
    top->addSpacing(12);
    top->addWidget(weekLabel_, 1);
    top->addWidget(export_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(totalLabel_);
    bottom->addSpacing(24);
    bottom->addWidget(shortDaysLabel_);
    bottom->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(chartView_, 3);
    layout->addWidget(table_, 2);
    layout->addLayout(bottom);
    resize(1340, 800);
}

WeekWindow::~WeekWindow() {
    // A window destroyed while still visible stores its place here; hideEvent covers a window that
    // is hidden first.
    if (isVisible() && placement_)
        savePlace(*this, *placement_);
}

void WeekWindow::createChart() {
    chartView_ = new QChartView(this);
    // The chart belongs to the view; chart_ only points at it.
    chart_ = chartView_->chart();
    chart_->legend()->setAlignment(Qt::AlignRight);
    chart_->setAnimationOptions(QChart::NoAnimation);
    chartView_->setObjectName(QStringLiteral("ChartTyden"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumHeight(260);
    daysAxis_ = new QBarCategoryAxis(chart_);
    daysAxis_->setObjectName(QStringLiteral("OsaDny"));
    // The days' names only: their dates stand in the table's header, and new categories for each
    // week would lay the whole axis out again.
    QStringList days;
    for (int d = 0; d < 7; ++d) days << weekdayName(d);
    daysAxis_->setCategories(days);
    chart_->addAxis(daysAxis_, Qt::AlignBottom);
    hoursAxis_ = new QValueAxis(chart_);
    hoursAxis_->setObjectName(QStringLiteral("OsaHodiny"));
    hoursAxis_->setLabelFormat(QStringLiteral("%d h"));
    chart_->addAxis(hoursAxis_, Qt::AlignLeft);
    // One label per entry of dayTotals_, parented to the chart; z-value 10 draws them above the
    // bars.
    for (QGraphicsSimpleTextItem*& label : dayTotals_) {
        label = new QGraphicsSimpleTextItem(chart_);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setZValue(10);
    }
    series_ = new QStackedBarSeries(chart_);
    series_->setObjectName(QStringLiteral("SerieTyden"));
    series_->setBarWidth(0.6);
    chart_->addSeries(series_);
    // Axes can be attached only once the series and axes are in the chart, hence this order.
    series_->attachAxis(daysAxis_);
    series_->attachAxis(hoursAxis_);
    // The labels are placed again whenever the plot area changes, for example on resize or a new
    // axis range.
    connect(chart_, &QChart::plotAreaChanged, this, &WeekWindow::placeDayTotals);
}

void WeekWindow::createTable() {
    model_ = new WeekTableModel(this);
    sorted_ = new WeekSortModel(this);
    sorted_->setSourceModel(model_);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("TableTyden"));
    table_->setModel(sorted_);
    table_->setSortingEnabled(true);
    // Column -1 means no sort: the proxy keeps the model's order, with the totals row last.
    table_->sortByColumn(-1, Qt::AscendingOrder);  // the summary's order until the user picks a column
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->hide();
    // Row height follows the font, with 8 pixels of padding.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
    for (int c = 0; c < WeekTableModel::ColumnCount; ++c)
        table_->setColumnWidth(c, c < WeekTableModel::Pondeli ? kTextColumnWidth : kHoursColumnWidth);
    // With no stretched last section, every column keeps the width set above.
    table_->horizontalHeader()->setStretchLastSection(false);
}

void WeekWindow::createButtons() {
    const auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    previous_ = button(QStringLiteral("ButtonPredchozi"), QStringLiteral("◀ Předchozí týden"));
    thisWeek_ = button(QStringLiteral("ButtonTentoTyden"), QStringLiteral("Tento týden"));
    next_ = button(QStringLiteral("ButtonDalsi"), QStringLiteral("Další týden ▶"));
    export_ = button(QStringLiteral("ButtonExport"), QStringLiteral("Export do CSV…"));
    connect(previous_, &QPushButton::clicked, this,
            [this] { guarded([this] { showWeekOf(monday().addDays(-7)); }); });
    connect(next_, &QPushButton::clicked, this,
            [this] { guarded([this] { showWeekOf(monday().addDays(7)); }); });
    connect(thisWeek_, &QPushButton::clicked, this,
            [this] { guarded([this] { showWeekOf(toQDateTime(inputs_.clock->now()).date()); }); });
    connect(export_, &QPushButton::clicked, this, [this] { guarded([this] { exportCsv(); }); });

    weekLabel_ = new QLabel(this);
    weekLabel_->setObjectName(QStringLiteral("LabelTyden"));
    QFont bold = weekLabel_->font();
    bold.setBold(true);
    weekLabel_->setFont(bold);
    totalLabel_ = new QLabel(this);
    totalLabel_->setObjectName(QStringLiteral("LabelCelkem"));
    totalLabel_->setFont(bold);
    shortDaysLabel_ = new QLabel(this);
    shortDaysLabel_->setObjectName(QStringLiteral("LabelPodUvazkem"));
}

void WeekWindow::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        // Without showError the exception goes on to the caller unchanged.
        if (!inputs_.showError)
            throw;
        // userErrorText turns the current exception, together with the session, into a message for
        // the user.
        inputs_.showError(db::userErrorText(std::current_exception(), sql_));
    }
}

void WeekWindow::showWeekOf(QDate day) {
    // Any day of the week maps to the same Monday, so every path loads whole weeks.
    const QDate monday = journal::mondayOf(day);
    const std::vector<journal::WeekEntry> entries = journal::loadWeek(sql_, monday);
    journal::WeekInputs in;
    in.monday = monday;
    in.today = toQDateTime(inputs_.clock->now()).date();
    in.usualHours = inputs_.usualHours;
    in.activityName = inputs_.activityName;
    // runningHere is optional; when it is absent, the WeekInputs field keeps its default.
    if (inputs_.runningHere)
        in.runningHere = inputs_.runningHere();
    week_ = journal::summarizeWeek(entries, in);
    model_->setWeek(week_);
    showChart();
    showTotals();
}

void WeekWindow::showChart() {
    // The series stays and takes the week's sets in one go: one change of its structure, where a
    // new series, or sets and values changed one by one, would lay the bars out again each time.
    QList<QBarSet*> sets;
    for (const journal::WeekStack& stack : week_.stacks) {
        auto* set = new QBarSet(stack.name, series_);
        QList<qreal> values;
        for (qint64 s : stack.seconds) values << hours(s);
        set->append(values);
        sets << set;
    }
    // clear deletes the previous week's sets. The new sets are appended only afterwards, so they
    // survive the clear.
    series_->clear();
    series_->append(sets);

    double top = inputs_.usualHours;
    for (qint64 s : week_.days) top = std::max(top, hours(s));
    // Example: with 8 usual hours and a longest day of 9.5 hours, top becomes ceil(10.925) = 11.
    // An empty week uses 8, giving ceil(9.2) = 10. applyNiceNumbers may widen the range further.
    hoursAxis_->setRange(0, std::ceil(top * 1.15));  // room for the totals over the bars
    hoursAxis_->applyNiceNumbers();
    for (size_t d = 0; d < dayTotals_.size(); ++d)
        dayTotals_[d]->setText(week_.days[d] > 0 ? journal::hoursText(week_.days[d]) : QString());
    placeDayTotals();
}

void WeekWindow::placeDayTotals() {
    for (size_t d = 0; d < dayTotals_.size(); ++d) {
        // Mapping (day, day total) gives the top of that day's stack; the label is centered on it
        // and raised 2 pixels above.
        const QPointF top =
            chart_->mapToPosition(QPointF(static_cast<double>(d), hours(week_.days[d])), series_);
        const QRectF box = dayTotals_[d]->boundingRect();
        dayTotals_[d]->setPos(top.x() - box.width() / 2, top.y() - box.height() - 2);
    }
}

void WeekWindow::showTotals() {
    const QDate sunday = week_.monday.addDays(6);
    // weekNumber gives the ISO week number of the Monday.
    weekLabel_->setText(QStringLiteral("Týden %1: %2 – %3")
                            .arg(week_.monday.weekNumber())
                            .arg(week_.monday.toString(QStringLiteral("d. M.")),
                                 sunday.toString(QStringLiteral("d. M. yyyy"))));
    totalLabel_->setText(QStringLiteral("Celkem za týden: ") + journal::hoursText(week_.total));
    shortDaysLabel_->setText(QStringLiteral("Dnů pod úvazkem: %1").arg(week_.shortDays.size()));
    shortDaysLabel_->setStyleSheet(
        week_.shortDays.empty() ? QString() : QStringLiteral("color: #c00000; font-weight: bold;"));
    QStringList days;
    for (const QDate& d : week_.shortDays)
        days << weekdayName(d.dayOfWeek() - 1) + d.toString(QStringLiteral(" d. M."));
    shortDaysLabel_->setToolTip(days.join(QStringLiteral(", ")));
}

void WeekWindow::rememberPlacement(const QString& key, const QString& settingsFile) {
    // emplace replaces any earlier placement, and restorePlace applies the saved geometry at once.
    placement_.emplace(settingsFile, QStringLiteral("MujTyden"), key);
    restorePlace(*this, *placement_);
}

void WeekWindow::hideEvent(QHideEvent* event) {
    // Geometry is saved before the base class hides the window.
    if (placement_)
        savePlace(*this, *placement_);
    QWidget::hideEvent(event);
}

bool WeekWindow::exportCsv() {
    // The proposed name carries the week's Monday, so exports of different weeks do not overwrite
    // each other by default.
    const QString proposed = QDir::home().filePath(
        QStringLiteral("muj_tyden_%1.csv").arg(week_.monday.toString(QStringLiteral("yyyy-MM-dd"))));
    const QString path = inputs_.askCsvPath(this, proposed);
    if (path.isEmpty())
        return false;
    QString error;
    // The CSV comes from sorted_, so the file follows the table's current sort.
    if (writeCsvFile(path, csvText(*sorted_), &error))
        return true;
    const QString text =
        QStringLiteral("Soubor %1 nelze zapsat: %2").arg(QDir::toNativeSeparators(path), error);
    // Without showError a failed write throws instead; from the export button, guarded then
    // rethrows it.
    if (!inputs_.showError)
        throw std::runtime_error(text.toStdString());
    inputs_.showError(text);
    return false;
}

}  // namespace korvitan::windows

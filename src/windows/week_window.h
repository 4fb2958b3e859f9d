// "Můj týden": the signed-in login's booked time of one calendar week as a stacked bar chart (hours
// per day by order) over a sortable table (per booking and weekday), with the week's total, the
// days short of the usual hours, and an export of the table to CSV.
#pragma once

#include <QDate>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "common/clock.h"
#include "db/sql_session.h"
#include "journal/week_summary.h"
#include "windows/window_placement.h"

class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QBarCategoryAxis;
class QLabel;
class QStackedBarSeries;
class QPushButton;
class QTableView;
class QValueAxis;

namespace korvitan::windows {

class WeekTableModel;
class WeekSortModel;

struct WeekWindowInputs {
    const Clock* clock = nullptr;  // not owned; the workstation's now decides "this week" and "today"
    double usualHours = 8;
    std::function<QString(qint32)> activityName;
    // The task running on this workstation with its net time now; none when no task runs here.
    std::function<std::optional<journal::RunningHere>()> runningHere;
    // Where to save the CSV; empty: the user cancelled. Default: a save dialog.
    std::function<QString(QWidget* parent, const QString& proposed)> askCsvPath;
    // A failure of a button's action (reading the week, writing the file) in words for the user.
    // None: the error goes on to the caller.
    std::function<void(const QString& text)> showError;
};

class WeekWindow : public QWidget {
    Q_OBJECT
public:
    WeekWindow(db::SqlSession& sql, WeekWindowInputs inputs, QWidget* parent = nullptr);
    ~WeekWindow() override;

    // Reads the week that holds day (one statement) and shows it. Throws DatabaseError.
    void showWeekOf(QDate day);
    QDate monday() const { return week_.monday; }
    const journal::WeekSummary& week() const { return week_; }

    // As InfoWindow::rememberPlacement, under "MujTyden".
    void rememberPlacement(const QString& key, const QString& settingsFile = localSettingsFile());

    // Asks for a file and writes the table to it as shown; false when cancelled or failed (the
    // failure shown through showError).
    bool exportCsv();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void createChart();
    void createTable();
    void createButtons();
    void showChart();
    void placeDayTotals();
    void showTotals();
    void guarded(const std::function<void()>& action);

    db::SqlSession& sql_;
    WeekWindowInputs inputs_;
    journal::WeekSummary week_;
    QChart* chart_ = nullptr;  // owned by chartView_
    QChartView* chartView_ = nullptr;
    QStackedBarSeries* series_ = nullptr;  // owned by chart_, as are the axes
    QBarCategoryAxis* daysAxis_ = nullptr;
    QValueAxis* hoursAxis_ = nullptr;
    std::array<QGraphicsSimpleTextItem*, 7> dayTotals_{};  // owned by chart_
    WeekTableModel* model_ = nullptr;
    WeekSortModel* sorted_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* weekLabel_ = nullptr;
    QLabel* totalLabel_ = nullptr;
    QLabel* shortDaysLabel_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* thisWeek_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* export_ = nullptr;
    std::optional<WindowPlacement> placement_;
};

}  // namespace korvitan::windows

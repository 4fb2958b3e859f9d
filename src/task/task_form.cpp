/*
 * A modal form that describes the task the user works on and starts, saves, interrupts or
 * completes it through the shared RunningTask and the host window. The constructor builds the
 * widgets in a fixed order (the lookup groups before the layout that places them, the timers
 * before the loading that starts the stopwatch), then loads the open booking as the baseline.
 * After that, every edit calls updateStartEnabled, which compares booking() with the baseline to
 * offer either "Zahájit" or "Dokončeno". Each button, timer, double-click and focus-exit handler
 * runs through guarded, so a database error goes to the host's error display and sets
 * handlerFailed_, which focusOk reads to stop an action halfway.
 */
#include "task_form.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

#include "common/fonts.h"
#include "common/messagedlg.h"
#include "common/text.h"
#include "common/timers.h"
#include "common/variant.h"
#include "common/version.h"
#include "db/database_error.h"
#include "db/error_text.h"
#include "db/sql_session.h"

namespace korvitan::task {

using lookup::Column;
using lookup::LookupEdit;

namespace {

// A null value (an unmatched row or an empty column) becomes an empty string, so a lookup group
// with nothing found shows blank texts.
QString Text(const Variant& v) { return varCoalesce(v, Variant(QString())).toString(); }


}  // namespace

// --- construction ------------------------------------------------------------------------------

TaskForm::TaskForm(TaskHost& host, RunningTask& running, db::SqlSession& sql, const TaskFormInputs& inputs,
                   QWidget* parent)
    : QDialog(parent), host_(host), running_(running), sql_(sql) {
    setObjectName(QStringLiteral("frKorvitanForm"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(tahoma(11));
    setWindowTitle(applicationTitle());
    // Order matters: layOut places widgets made by every create step, so it must follow them all.
    createRecentTasks();
    createHeading();
    createLookups();
    createNoteAndActivity();
    createButtons();
    createStatusBar();
    layOut();
    // The timers must exist before load, because loadValues starts or stops the stopwatch timer.
    createTimers();
    clockTimer_->start();

    setMinimumSize(550, 710);
    resize(550, 710);
    // Without a primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // This runs against the default baseline; loadValues sets the real baseline and checks again.
    updateStartEnabled();

    // Connected before load, so each later change of the running task keeps the pause caption
    // current; load also sets it once through showProgress.
    connect(&running_, &RunningTask::changed, this, &TaskForm::showProgress);
    load(inputs);
}

// Every widget and timer has the form as its Qt parent, so the default destructor leaves their
// deletion to QObject.
TaskForm::~TaskForm() = default;

void TaskForm::createRecentTasks() {
    recentTasks_ = new RecentTaskList(this);
    recentTasks_->setObjectName(QStringLiteral("ListBoxZaznamy"));
    recentTasks_->setFixedHeight(89);
    // Taking a recent task resolves lookups against the database, so it runs under guarded and an
    // error reaches the host instead of escaping the event loop.
    connect(recentTasks_, &QListWidget::itemDoubleClicked, this,
            [this] { guarded([this] { takeRecentTask(); }); });
}

void TaskForm::createHeading() {
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("Panel1"));
    heading_ = new QLabel(QStringLiteral("Zahájení úkolu"), panel_);
    heading_->setFont(tahoma(16, true));
    clockCaption_ = new QLabel(QStringLiteral("Aktuální čas:"), panel_);
    clockCaption_->setFont(tahoma(13));
    clock_ = new QLabel(QStringLiteral("..."), panel_);
    clock_->setObjectName(QStringLiteral("LabelCas"));
    clock_->setFont(tahoma(13));
}

void TaskForm::createNoteAndActivity() {
    poznamkaCaption_ = new QLabel(QStringLiteral("Poznámka"), panel_);
    poznamka_ = new QPlainTextEdit(panel_);
    poznamka_->setObjectName(QStringLiteral("MemoPoznamka"));
    poznamka_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    poznamka_->setTabChangesFocus(true);
    poznamkaCaption_->setBuddy(poznamka_);
    connect(poznamka_, &QPlainTextEdit::textChanged, this, &TaskForm::updateStartEnabled);

    stopwatchBox_ = new QGroupBox(QStringLiteral("Stopky"), panel_);
    stopwatchBox_->setMinimumWidth(160);
    stopwatch_ = new QLabel(QStringLiteral("0 : 00 : 00"), stopwatchBox_);
    stopwatch_->setObjectName(QStringLiteral("LabelStopky"));
    stopwatch_->setFont(tahoma(16, true));
    stopwatch_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    (new QVBoxLayout(stopwatchBox_))->addWidget(stopwatch_);

    typCinnostiCaption_ = new QLabel(QStringLiteral("&Typ činnosti"), panel_);
    typCinnostiBox_ = new QComboBox(panel_);
    typCinnostiBox_->setObjectName(QStringLiteral("ComboBoxTypCinnosti"));
    typCinnostiBox_->setEditable(true);
    typCinnostiBox_->setInsertPolicy(QComboBox::NoInsert);
    typCinnostiBox_->setCompleter(nullptr);  // completing is the exit handler's job
    typCinnostiBox_->setMaxVisibleItems(20);
    // The filter sees the box's focus-out, which runs checkTypCinnosti as the box's exit handler.
    typCinnostiBox_->installEventFilter(this);
    typCinnostiCaption_->setBuddy(typCinnostiBox_);
    // Both signals are needed: typCinnosti() counts an item only when the edit text equals it, so
    // typing alone can change the result without a change of index.
    connect(typCinnostiBox_, &QComboBox::currentIndexChanged, this, &TaskForm::updateStartEnabled);
    connect(typCinnostiBox_, &QComboBox::editTextChanged, this, &TaskForm::updateStartEnabled);
}

void TaskForm::createButtons() {
    startAction_ = new QAction(QStringLiteral("Zahájit"), this);
    startAction_->setObjectName(QStringLiteral("ActionZahajit"));
    completeAction_ = new QAction(QStringLiteral("Dokončeno"), this);
    completeAction_->setObjectName(QStringLiteral("ActionDokonceno"));

    completeButton_ = new QPushButton(completeAction_->text(), this);
    completeButton_->setObjectName(QStringLiteral("ButtonDokonceno"));
    // With auto-default off, Enter triggers only okButton_, the single default button.
    completeButton_->setAutoDefault(false);
    okButton_ = new QPushButton(startAction_->text(), this);
    okButton_->setObjectName(QStringLiteral("ButtonOk"));
    okButton_->setDefault(true);
    pauseButton_ = new QPushButton(pauseCaption(Progress::Running), this);
    pauseButton_->setObjectName(QStringLiteral("B_Pause"));
    // Stays off until load reads whether the running task allows a pause.
    pauseButton_->setEnabled(false);
    pauseButton_->setAutoDefault(false);
    backButton_ = new QPushButton(QStringLiteral("Zpět"), this);
    backButton_->setObjectName(QStringLiteral("ButtonStorno"));
    backButton_->setAutoDefault(false);
    // The action's enabled state is the gate; updateStartEnabled keeps the button's state equal to
    // it.
    connect(okButton_, &QPushButton::clicked, this, [this] {
        if (startAction_->isEnabled()) guarded([this] { startOrSave(); });
    });
    connect(completeButton_, &QPushButton::clicked, this, [this] {
        if (completeAction_->isEnabled()) guarded([this] { completeTask(); });
    });
    connect(pauseButton_, &QPushButton::clicked, this, [this] { guarded([this] { togglePause(); }); });
    // The overridden reject records the Cancelled outcome before the dialog closes.
    connect(backButton_, &QPushButton::clicked, this, &TaskForm::reject);
}

void TaskForm::createStatusBar() {
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(true);
    versionPanel_ = new QLabel(statusBar_);
    userPanel_ = new QLabel(statusBar_);
    versionPanel_->setMinimumWidth(50);
    userPanel_->setMinimumWidth(50);
    statusBar_->addWidget(versionPanel_);
    // Stretch factor 1 gives the user panel all the width the version panel leaves.
    statusBar_->addWidget(userPanel_, 1);
}

void TaskForm::layOut() {
    auto* panel = new QGridLayout(panel_);
    panel->setContentsMargins(8, 6, 8, 6);
    auto* heading = new QHBoxLayout;
    heading->addWidget(heading_);
    heading->addStretch();
    heading->addWidget(clockCaption_);
    heading->addWidget(clock_);
    panel->addLayout(heading, 0, 0, 1, 2);
    int row = 1;
    // The five groups take rows 1 to 5, so the note caption lands in row 6, the note in row 7 (the
    // only stretching row) and the stopwatch with the activity box in row 8.
    for (QGroupBox* box : std::initializer_list<QGroupBox*>{projekt_, zakazka_, dilec_, org_, stredisko_})
        panel->addWidget(box, row++, 0, 1, 2);
    panel->addWidget(poznamkaCaption_, row++, 0, 1, 2);
    panel->addWidget(poznamka_, row, 0, 1, 2);
    panel->setRowStretch(row++, 1);
    auto* activity = new QVBoxLayout;
    activity->addStretch();
    activity->addWidget(typCinnostiCaption_);
    activity->addWidget(typCinnostiBox_);
    panel->addWidget(stopwatchBox_, row, 0);
    panel->addLayout(activity, row, 1);
    panel->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 4);
    buttons->addWidget(completeButton_);
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(pauseButton_);
    buttons->addWidget(backButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(recentTasks_);
    layout->addWidget(panel_, 1);
    layout->addLayout(buttons);
    layout->addWidget(statusBar_);

    // The project group comes first on screen but after the other groups in the tab order.
    QWidget* order[] = {
        recentTasks_,
        zakazka_->numberEdit(),
        zakazka_->nameEdit(),
        dilec_->numberEdit(),
        dilec_->nameEdit(),
        org_->numberEdit(),
        org_->nameEdit(),
        stredisko_->numberEdit(),
        stredisko_->nameEdit(),
        projekt_->numberEdit(),
        projekt_->nameEdit(),
        poznamka_,
        typCinnostiBox_,
        okButton_,
        pauseButton_,
        backButton_,
        completeButton_,
    };
    // Each pair of neighbours is linked, so 17 widgets give 16 setTabOrder calls and one chain
    // from the recent list to "Dokončeno".
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TaskForm::createTimers() {
    stopwatchTimer_ = new QTimer(this);
    stopwatchTimer_->setObjectName(QStringLiteral("TimerStopky"));
    stopwatchTimer_->setInterval(1000);
    // The stopwatch timer is only created here; loadValues starts it when a task runs.
    connect(stopwatchTimer_, &QTimer::timeout, this, [this] { guarded([this] { tickStopwatch(); }); });
    clockTimer_ = new QTimer(this);
    clockTimer_->setObjectName(QStringLiteral("TimerCas"));
    clockTimer_->setInterval(500);
    connect(clockTimer_, &QTimer::timeout, this, [this] { guarded([this] { tickClock(); }); });
}

// Each LookupGroup is built from a declaration: the list query and column set for its dialog, the
// query that resolves typed text to an ID, and an optional narrowing clause.
void TaskForm::createLookups() {
    // With a project chosen, orders are listed and resolved among its children only.
    const auto projectChildren = [this] {
        // Read at each call, not once: for project ID 42 the clause becomes " AND
        // NadrizenaZak=(select CisloZakazky from TabZakazka where ID=42)", and for 0 or less no
        // clause is added.
        const qint32 projekt = projekt_->id();
        return projekt > 0
                   ? QStringLiteral(" AND NadrizenaZak=(select CisloZakazky from TabZakazka where ID=%1)")
                         .arg(projekt)
                   : QString();
    };
    const QString orderJoin =
        QStringLiteral("FROM TabZakazka Z LEFT OUTER JOIN TabCisOrg CO ON (CO.CisloOrg=Z.Prijemce) ");
    // The list query joins TabCisOrg under alias Z, so it needs qualified columns; the resolve
    // query reads TabZakazka alone and uses the unqualified form.
    const QString openOrders = QStringLiteral("Z.JeProjekt=0 AND Z.Ukonceno=0");
    const QString openOrdersUnqualified = QStringLiteral("JeProjekt=0 AND Ukonceno=0");
    const QString parts = QStringLiteral("Dilec=1 AND Blokovano=0");
    const QString activeOrgs = QStringLiteral("Stav=0");
    // The dialog offers the centres flagged for booking; typed text resolves against all of them.
    const QString centres = QStringLiteral("SELECT ID, Cislo, Nazev FROM TabStrom");
    const QString bookable = QStringLiteral("ID in (select ID from TabStrom_ext where _promorvadel=1)");
    const QString projects = QStringLiteral("SELECT Z.ID, Z.CisloZakazky, Z.Nazev\r  FROM TabZakazka Z");
    const QString isProject = QStringLiteral("Z.JeProjekt=1");
    const QString cislo = QStringLiteral("Číslo");
    const QString nazev = QStringLiteral("Název");
    // The leading ID column has no caption and zero width, and is repeated at the front of every
    // column list.
    const Column id{QString(), 0};
    const QList<Column> numberAndName = {id, {cislo, 11}, {nazev, 50}};
    const QList<Column> nameAndNumber = {id, {nazev, 50}, {cislo, 11}};

    // group is a reference to the form's member pointer, so assigning through it in the loop below
    // fills projekt_, zakazka_ and the others.
    struct Group {
        LookupGroup*& group;
        LookupDeclaration declaration;
        std::function<void()> refill;
    };
    // The project group is created first, so projekt_ exists before the order group's narrowing
    // can read it.
    const Group groups[] = {
        {projekt_,
         {.title = QStringLiteral("Projekt"),
          .numberCaption = cislo,
          .number = {.objectName = QStringLiteral("ComboEditHEPro_Cislo"),
                     .list = {.select = projects,
                              .where = isProject,
                              .column = QStringLiteral("CisloZakazky"),
                              .columns = numberAndName},
                     .resolve = {.select = QStringLiteral("SELECT ID FROM TabZakazka"),
                                 .column = QStringLiteral("CisloZakazky")}},
          .name = {.objectName = QStringLiteral("ComboEditHEPro_nazev"),
                   .list = {.select = projects,
                            .where = isProject,
                            .column = QStringLiteral("Nazev"),
                            .columns = numberAndName},
                   .resolve = {.select = QStringLiteral("SELECT ID FROM TabZakazka"),
                               .column = QStringLiteral("Nazev")}}},
         [this] {
             // The order must now be chosen among the project's children.
             refillProjekt();
             // Clearing both the texts and the ID empties the order, so booking() no longer holds
             // an order from outside the new project.
             zakazka_->showObject(QString(), QString());
             zakazka_->setId(0);
         }},
        {zakazka_,
         {.title = QStringLiteral("Zakázka"),
          .numberCaption = cislo,
          .number = {.objectName = QStringLiteral("ComboEditHEZakazka_Cislo"),
                     .list = {.select = QStringLiteral("SELECT Z.ID, Z.CisloZakazky, Z.Nazev, CO.Firma ") +
                                        orderJoin,
                              .where = openOrders,
                              .column = QStringLiteral("CisloZakazky"),
                              .columns = {id, {cislo, 20}, {nazev, 50}, {QStringLiteral("Příjemce"), 50}}},
                     .resolve = {.select = QStringLiteral("SELECT ID FROM TabZakazka"),
                                 .where = openOrdersUnqualified,
                                 .column = QStringLiteral("CisloZakazky")},
                     .formOwnsDialog = true},
          // Both joined tables have a Nazev: the order's is meant.
          .name = {.objectName = QStringLiteral("ComboEditHEZakazka_Nazev"),
                   .list = {.select =
                                QStringLiteral("SELECT Z.ID, Z.Nazev, Z.CisloZakazky, CO.Firma ") + orderJoin,
                            .where = openOrders,
                            .column = QStringLiteral("Z.Nazev"),
                            .columns = {id, {nazev, 50}, {cislo, 20}, {QStringLiteral("Příjemce"), 50}}},
                   .resolve = {.select = QStringLiteral("SELECT ID FROM TabZakazka "),
                               .where = openOrdersUnqualified,
                               .column = QStringLiteral("Nazev")}},
          .narrowing = projectChildren},
         [this] { refillZakazka(); }},
        {dilec_,
         {.title = QStringLiteral("Dílec"),
          .numberCaption = QStringLiteral("Reg. číslo"),
          .number = {.objectName = QStringLiteral("ComboEditHEDilec_RegCis"),
                     .list = {.select =
                                  QStringLiteral("SELECT ID, SkupZbo, RegCis, Nazev1 FROM TabKmenZbozi"),
                              .where = parts,
                              .column = QStringLiteral("RegCis"),
                              .columns = {id,
                                          {QStringLiteral("SZ"), 10},
                                          {QStringLiteral("Reg. číslo"), 30},
                                          {nazev, 60}}},
                     .resolve = {.select = QStringLiteral("SELECT ID FROM TabKmenZbozi"),
                                 .where = parts,
                                 .column = QStringLiteral("RegCis")}},
          .name = {.objectName = QStringLiteral("ComboEditHEDilec_Nazev"),
                   .list = {.select = QStringLiteral("SELECT ID, Nazev1, SkupZbo, RegCis FROM TabKmenZbozi"),
                            .where = parts,
                            .column = QStringLiteral("Nazev1"),
                            .columns = {id,
                                        {nazev, 60},
                                        {QStringLiteral("SZ"), 10},
                                        {QStringLiteral("Reg. číslo"), 30}}},
                   .resolve = {.select = QStringLiteral("SELECT ID FROM TabKmenZbozi"),
                               .where = parts,
                               .column = QStringLiteral("Nazev1")}}},
         [this] { refillDilec(); }},
        {org_,
         {.title = QStringLiteral("Organizace"),
          .numberCaption = cislo,
          .number = {.objectName = QStringLiteral("ComboEditHEOrg_Cislo"),
                     .list = {.select = QStringLiteral("SELECT ID, CisloOrg, Firma FROM TabCisOrg"),
                              .where = activeOrgs,
                              .column = QStringLiteral("CisloOrg"),
                              .columns = numberAndName},
                     .resolve = {.select = QStringLiteral("SELECT ID FROM TabCisOrg"),
                                 .where = activeOrgs,
                                 .column = QStringLiteral("CisloOrg")}},
          .name = {.objectName = QStringLiteral("ComboEditHEOrg_Nazev"),
                   .list = {.select = QStringLiteral("SELECT ID, Firma, CisloOrg FROM TabCisOrg"),
                            .where = activeOrgs,
                            .column = QStringLiteral("Firma"),
                            .columns = nameAndNumber},
                   .resolve = {.select = QStringLiteral("SELECT ID FROM TabCisOrg"),
                               .where = activeOrgs,
                               .column = QStringLiteral("Firma")}}},
         [this] { refillOrg(); }},
        {stredisko_,
         {.title = QStringLiteral("Středisko"),
          .numberCaption = cislo,
          .number = {.objectName = QStringLiteral("ComboEditHEStredisko_Cislo"),
                     .list = {.select = centres,
                              .where = bookable,
                              .column = QStringLiteral("Cislo"),
                              .columns = numberAndName},
                     .resolve = {.select = QStringLiteral("SELECT ID FROM TabStrom"),
                                 .column = QStringLiteral("Cislo")}},
          .name = {.objectName = QStringLiteral("ComboEditHEStredisko_Nazev"),
                   .list = {.select = centres,
                            .where = bookable,
                            .column = QStringLiteral("Nazev"),
                            .columns = numberAndName},
                   .resolve = {.select = QStringLiteral("SELECT ID FROM TabStrom"),
                               .column = QStringLiteral("Nazev")}}},
         [this] { refillStredisko(); }},
    };
    // LookupGroup gets its handlers wrapped the same way as the form's own, so its errors also set
    // handlerFailed_ and reach the host.
    const auto guard = [this](const std::function<void()>& handler) { guarded(handler); };
    for (const Group& g : groups) {
        // Written through the reference, so the member pointer is set before its signals are
        // connected.
        g.group = new LookupGroup(sql_, g.declaration, guard, panel_);
        // The refill is captured by value because the groups array is local and is destroyed when
        // createLookups returns, long before any choice is made.
        connect(g.group, &LookupGroup::chosen, this, [this, refill = g.refill] {
            refill();
            updateStartEnabled();
        });
        // Every keystroke in either edit checks again whether the booking differs from the
        // baseline.
        for (LookupEdit* edit : {g.group->numberEdit(), g.group->nameEdit()})
            connect(edit, &QLineEdit::textChanged, this, &TaskForm::updateStartEnabled);
    }
}

// --- loading -----------------------------------------------------------------------------------

void TaskForm::load(const TaskFormInputs& inputs) {
    // The activity names go into the box before loadValues, which finds the booked activity by
    // name among the box's items.
    versionPanel_->setText(getVersionText());
    userPanel_->setText(QStringLiteral("Uživatel: ") + inputs.userFullName);
    activities_ = inputs.typyCinnosti;
    typCinnostiBox_->addItems(activities_.names());
    loadValues(running_.openTask().booking);
    pauseButton_->setEnabled(running_.pauseAllowed());
    // setEditMode runs after the pause button is enabled, so edit mode can switch it off again.
    showProgress();
    setEditMode(inputs.editace);
    // The recent tasks are loaded last and get the activity list.
    recentTasks_->loadRecentTasks(sql_, activities_);
}

// Enabled from the running task first; edit mode may then disable it.
void TaskForm::setPauseAndEditMode(bool editace) {
    pauseButton_->setEnabled(running_.pauseAllowed());
    setEditMode(editace);
}

bool TaskForm::isTiming() const { return stopwatchTimer_->isActive(); }

// The activity is typCinnosti(), so typed text that matches no item gives -1 here.
journal::Booking TaskForm::booking() const {
    return {
        zakazka_->id(), dilec_->id(), org_->id(), stredisko_->id(), projekt_->id(), typCinnosti(),
        poznamka_->toPlainText(),
    };
}

// The caption is reset to "Zahájit" first, so switching out of edit mode also restores it.
void TaskForm::setEditMode(bool editace) {
    editace_ = editace;
    okButton_->setText(QStringLiteral("Zahájit"));
    if (editace) {
        pauseButton_->setEnabled(false);
        okButton_->setText(QStringLiteral("Uložit"));
    }
}

// The IDs are set before the refills below, which read them to fetch the texts shown.
void TaskForm::loadValues(const journal::Booking& task) {
    zakazka_->setId(task.idZakazka);
    dilec_->setId(task.idKmenZbozi);
    org_->setId(task.idOrg);
    stredisko_->setId(task.idStredisko);
    projekt_->setId(task.idProjekt);
    poznamka_->setPlainText(task.poznamka);
    if (taskRuns()) {
        // The immediate tick shows the elapsed time at once instead of after the first one-second
        // timeout.
        stopwatchTimer_->start();
        tickStopwatch();
    } else {
        stopwatchTimer_->stop();
    }

    const QString name = activities_.name(task.typCinnosti);
    // MatchFixedString compares whole texts, ignoring case; a code with no name skips the search.
    int idx = name.isEmpty() ? -1 : typCinnostiBox_->findText(name, Qt::MatchFixedString);
    // The baseline is what the form shows: an activity the list lacks counts as none.
    baseline_ = booking();
    // Example: booked code 7 whose name the list lacks gives idx -1 and a baseline activity of -1,
    // but the next line shows item 0, so booking() differs and "Zahájit" is offered.
    baseline_.typCinnosti = activityCode(idx);
    if (idx == -1 && typCinnostiBox_->count() > 0) idx = 0;
    typCinnostiBox_->setCurrentIndex(idx);
    // Setting the edit text to the item's text makes typCinnostiItemIndex accept the item.
    if (idx >= 0) typCinnostiBox_->setEditText(typCinnostiBox_->itemText(idx));

    // A loaded task is shown as it was booked: its organisation may differ from the order's
    // receiver, and its order stays when the project is refilled.
    refillZakazka(false);
    refillDilec();
    refillOrg();
    refillStredisko();
    refillProjekt();
    updateStartEnabled();
}

// Example: the current index is 2 but the user typed "Mont" over its text; the texts differ, so
// the result is -1.
int TaskForm::typCinnostiItemIndex() const {
    const int idx = typCinnostiBox_->currentIndex();
    return idx >= 0 && typCinnostiBox_->currentText() == typCinnostiBox_->itemText(idx) ? idx : -1;
}

qint32 TaskForm::typCinnosti() const { return activityCode(typCinnostiItemIndex()); }

qint32 TaskForm::activityCode(int idx) const {
    // A negative index is -1 without asking activities_; otherwise the item's text is looked up.
    return idx < 0 ? -1 : activities_.code(typCinnostiBox_->itemText(idx));
}

// --- refills -----------------------------------------------------------------------------------

void TaskForm::refillZakazka(bool takeReceiver) {
    Variant cislo, nazev, org;
    // JeProjekt=0 keeps a project's ID from showing in the order group; without a match the texts
    // go blank.
    sql_.selectFirstRow(
        QStringLiteral("SELECT Z.CisloZakazky, Z.Nazev, CO.ID   FROM TabZakazka Z     LEFT OUTER JOIN "
                       "TabCisOrg CO ON (CO.CisloOrg=Z.Prijemce)   WHERE Z.ID=%1 AND Z.JeProjekt=0")
            .arg(zakazka_->id()),
        {cislo, nazev, org});
    zakazka_->showObject(Text(cislo), Text(nazev));
    // Choosing an order also chooses its receiving organisation.
    const qint64 idOrg = varCoalesce(org, Variant(0)).toInt64();
    if (takeReceiver && idOrg > 0) {
        org_->setId(static_cast<qint32>(idOrg));
        refillOrg();
    }
}

void TaskForm::refillDilec() {
    showRow(*dilec_, QStringLiteral("SELECT RegCis, Nazev1 FROM TabKmenZbozi WHERE ID=%1").arg(dilec_->id()));
}

void TaskForm::refillOrg() {
    showRow(*org_, QStringLiteral("SELECT CisloOrg, Firma FROM TabCisOrg WHERE ID=%1").arg(org_->id()));
}

void TaskForm::refillStredisko() {
    showRow(*stredisko_,
            QStringLiteral("SELECT Cislo, Nazev FROM TabStrom WHERE ID=%1").arg(stredisko_->id()));
}

void TaskForm::refillProjekt() {
    showRow(*projekt_,
            QStringLiteral("SELECT CisloZakazky, Nazev FROM TabZakazka WHERE ID=%1").arg(projekt_->id()));
}

// Both values come from the first row; when the statement finds none, Text turns them into empty
// strings.
void TaskForm::showRow(LookupGroup& group, const QString& statement) {
    Variant number, name;
    sql_.selectFirstRow(statement, {number, name});
    group.showObject(Text(number), Text(name));
}

// --- actions -----------------------------------------------------------------------------------

void TaskForm::updateStartEnabled() {
    // createLookups and createNoteAndActivity connect this slot before createButtons makes the
    // action and the button.
    if (startAction_ == nullptr || okButton_ == nullptr) return;  // still being built
    const bool unchanged = booking() == baseline_;
    // No task running: start on, complete off. Running and unchanged: start off, complete on.
    // Running but edited: start on, complete off.
    startAction_->setEnabled(!(taskRuns() && unchanged));
    // ActionDokoncenoUpdate: completing is offered exactly when starting is not.
    completeAction_->setEnabled(!startAction_->isEnabled());
    okButton_->setEnabled(startAction_->isEnabled());
    completeButton_->setEnabled(completeAction_->isEnabled());
}

// Reset first, so only a failure of the handlers run by this focus move counts; those handlers set
// the flag through guarded.
bool TaskForm::focusOk() {
    handlerFailed_ = false;
    okButton_->setFocus(Qt::OtherFocusReason);
    return !handlerFailed_;
}

void TaskForm::startOrSave() {
    // Moving the focus first runs the exit handlers, so typed lookups and activity text are
    // settled before they are checked.
    if (!focusOk()) return;
    if (typCinnosti() < 0) {
        createMessageDlgCZ(QStringLiteral("Není zadán typ činnosti."), MessageType::Plain, MessageButton::OK,
                           this)
            ->exec();
        return;
    }
    // Saving an interrupted task leaves it interrupted: its pause keeps running and is
    // subtracted as usual, and the elapsed-time question stays off while it lasts.
    const bool keepPause = editace_ && running_.isInterrupted();
    armIfSet(running_.reminderTimer());
    if (!keepPause) armIfSet(running_.questionTimer());
    host_.setEditActionEnabled(true);
    running_.setPauseAllowed(true);
    if (!keepPause) running_.setProgress(Progress::Running);
    // Taken after the progress change, so its interrupted flag shows the state just set.
    const journal::TaskSummary shown = summary();
    host_.refreshInfo(&shown, true);
    // Checked again after the host refresh; a handler failure at this point leaves the form open
    // and the outcome unset.
    if (!focusOk()) return;
    outcome_ = editace_ ? TaskOutcome::Saved : TaskOutcome::Started;
    accept();
}

void TaskForm::completeTask() {
    // Only Yes goes on; No and Cancel both leave the form open with nothing changed.
    if (messageDlgCZ(QStringLiteral("Označit aktuální úkol za dokončený ?"), MessageType::Confirmation,
                     MessageButton::Yes | MessageButton::No | MessageButton::Cancel,
                     this) != MessageButton::Yes)
        return;
    running_.reminderTimer().stop();
    running_.questionTimer().stop();
    host_.setEditActionEnabled(false);
    running_.setPauseAllowed(false);
    // Completing clears any interruption along with the timers and the pause permission.
    running_.setProgress(Progress::Running);
    // With no summary, the host is given nothing to show for the task.
    host_.refreshInfo(nullptr, false);
    outcome_ = TaskOutcome::Completed;
    accept();
}

void TaskForm::showProgress() { pauseButton_->setText(pauseCaption(running_.progress())); }

void TaskForm::togglePause() {
    // The summary is taken after the toggle, so its interrupted flag is current; the caption
    // follows through the changed connection when running_ emits it.
    running_.togglePause();
    const journal::TaskSummary shown = summary();
    host_.refreshInfo(&shown, false);
}

void TaskForm::tickStopwatch() {
    // The text comes from the elapsed time RunningTask reports for the clock's current moment.
    stopwatch_->setText(stopwatchText(running_.netElapsed(running_.clock().now())));
}

void TaskForm::tickClock() {
    const DateTime now = running_.clock().now();
    clock_->setText(timeOfDayText(now));
    // The clock is shown on every tick, but the info window is refreshed only when
    // followLunchBreak returns true.
    if (!running_.followLunchBreak(now)) return;
    const journal::TaskSummary shown = summary();
    host_.refreshInfo(&shown, false);
}

void TaskForm::checkTypCinnosti() {
    // A text that already equals the current item needs no completion.
    if (typCinnostiItemIndex() >= 0) return;
    const QString typed = trim(typCinnostiBox_->currentText()).toUpper();
    if (typed.isEmpty()) return;
    for (int i = 0; i < typCinnostiBox_->count(); ++i) {
        // A substring match, case-insensitive: with items "Konstrukce" and "Montáž", typed "on"
        // selects "Konstrukce", the first item that contains it.
        if (typCinnostiBox_->itemText(i).toUpper().contains(typed)) {
            typCinnostiBox_->setCurrentIndex(i);
            typCinnostiBox_->setEditText(typCinnostiBox_->itemText(i));
            return;
        }
    }
    // Text that matches no item is cleared, so typCinnosti() returns -1 and startOrSave asks for
    // an activity.
    typCinnostiBox_->setCurrentIndex(-1);
    typCinnostiBox_->setEditText(QString());
}

void TaskForm::takeRecentTask() {
    const RecentTask* selected = recentTasks_->selected();
    // Without a selection nothing changes.
    if (selected == nullptr) return;
    const RecentTask e = *selected;
    // A task without an organisation has no number to look up (its 0 would open an empty dialog):
    // the organisation is then the order's receiver when the order brings one, else empty.
    if (e.cisloOrg == 0) org_->numberEdit()->setText(QString());
    // The project first: choosing it empties the order, which is then looked up among its children.
    projekt_->numberEdit()->setText(e.projekt.number);
    projekt_->resolve(projekt_->numberEdit());
    zakazka_->numberEdit()->setText(e.zakazka.number);
    // Resolving the order fires its chosen signal, whose refill takes the order's receiver as the
    // organisation.
    zakazka_->resolve(zakazka_->numberEdit());
    // The part by its identifier, not by its text.
    dilec_->numberEdit()->setText(e.dilec.number);
    // Setting the ID directly skips resolving, so the number text is then replaced by what
    // refillDilec reads for that ID.
    dilec_->setId(e.idDilec);
    refillDilec();
    // Resolved after the order, so a recorded organisation number replaces the receiver the order
    // brought in.
    if (e.cisloOrg != 0) {
        org_->numberEdit()->setText(QString::number(e.cisloOrg));
        org_->resolve(org_->numberEdit());
    }
    stredisko_->numberEdit()->setText(e.stredisko.number);
    stredisko_->resolve(stredisko_->numberEdit());
    poznamka_->setPlainText(e.poznamka);
    // -1 leaves the current activity as it is; a code whose name the box lacks clears the box.
    if (e.typCinnosti != -1) {
        const QString name = activities_.name(e.typCinnosti);
        const int idx = name.isEmpty() ? -1 : typCinnostiBox_->findText(name, Qt::MatchFixedString);
        typCinnostiBox_->setCurrentIndex(idx);
        typCinnostiBox_->setEditText(idx >= 0 ? typCinnostiBox_->itemText(idx) : QString());
    }
    updateStartEnabled();
}

// --- toolkit glue ------------------------------------------------------------------------------

void TaskForm::reject() {
    // Set before the base reject, so outcome() reads Cancelled for "Zpět", Esc and the close
    // button alike.
    outcome_ = TaskOutcome::Cancelled;
    QDialog::reject();
}

bool TaskForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == typCinnostiBox_ && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that leaves with the whole window, or to the drop-down, is no exit.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guarded([this] { checkTypCinnosti(); });
    }
    // The event is always passed on, so the box still handles its own focus-out.
    return QDialog::eventFilter(watched, event);
}

void TaskForm::guarded(const std::function<void()>& handler) {
    // Any exception is caught and not rethrown, so the handler's remaining steps are skipped and
    // the event loop goes on.
    try {
        handler();
    } catch (...) {
        handlerFailed_ = true;
        // The error text is built from the caught exception and the session, and shown by the
        // host.
        host_.showError(db::userErrorText(std::current_exception(), sql_));
    }
}

// --- what the info window reads ----------------------------------------------------------------

journal::TaskSummary TaskForm::summary() const {
    // Built from the texts shown, not the IDs; the activity is the box's text even when it matches
    // no item.
    return {
        .userLine = userPanel_->text(),
        .typCinnosti = typCinnostiBox_->currentText(),
        .organizace = {org_->numberEdit()->text(), org_->nameEdit()->text()},
        .dilec = {dilec_->numberEdit()->text(), dilec_->nameEdit()->text()},
        .zakazka = {zakazka_->numberEdit()->text(), zakazka_->nameEdit()->text()},
        .stredisko = {stredisko_->numberEdit()->text(), stredisko_->nameEdit()->text()},
        .projekt = {projekt_->numberEdit()->text(), projekt_->nameEdit()->text()},
        .poznamka = poznamka_->toPlainText(),
        .interrupted = running_.isInterrupted(),
    };
}

}  // namespace korvitan::task

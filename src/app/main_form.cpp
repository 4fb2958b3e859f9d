#include "main_form.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <optional>

#include "app/shutdown_deadline.h"
#include "common/inifile.h"
#include "common/switches.h"
#include "common/timers.h"
#include "common/text.h"
#include "common/username.h"
#include "common/version.h"
#include "db/error_text.h"
#include "windows/login_form.h"

namespace korvitan::app {

namespace {

const QString kNotSignedIn = QStringLiteral("Nepřihlášen");

}  // namespace

MainFormServices defaultServices(TrayIcon& tray, const Clock& clock, TaskEntry& taskEntry) {
    MainFormServices s;
    s.taskEntry = &taskEntry;
    s.tray = &tray;
    s.clock = &clock;
    s.arguments = QCoreApplication::arguments().mid(1);
    s.iniPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Korvitan.ini"));
    s.userName = getWinUserName;
    s.loginDialog = windows::LoginForm::go;
    s.message = [](const QString& text, MessageType type, MessageButtons buttons) {
        return messageDlgCZ(text, type, buttons);
    };
    s.shutdownOverdue = endProcessNow;
    return s;
}

MainForm::MainForm(MainFormServices services, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      services_(std::move(services)),
      running_(new task::RunningTask(*services_.clock, this)),
      journal_(std::make_unique<journal::Journal>(session_)) {
    setObjectName(QStringLiteral("frKorvitanMainForm"));
    setWindowTitle(QStringLiteral("Korvitan"));
    createActions();
    createTrayMenu();
    createTimers();
    showInTray();
    warningWindow_ = std::make_unique<windows::WarningWindow>();
    clockTimer_->start();
}

MainForm::~MainForm() { session_.close(); }

void MainForm::createActions() {
    actionTaskEntry_ = new QAction(QStringLiteral("Evidence"), this);
    actionTaskEntry_->setObjectName(QStringLiteral("ActionKorvitan"));
    actionTaskEntry_->setEnabled(false);  // enabled while the connection is open
    connect(actionTaskEntry_, &QAction::triggered, this, [this] { openTaskEntry(); });

    actionEdit_ = new QAction(QStringLiteral("Editovat"), this);
    actionEdit_->setObjectName(QStringLiteral("Editovat1"));
    actionEdit_->setEnabled(false);
    connect(actionEdit_, &QAction::triggered, this, [this] { openTaskEntry(true); });

    actionInfo_ = new QAction(QStringLiteral("Info okno"), this);
    actionInfo_->setObjectName(QStringLiteral("Infookno1"));
    actionInfo_->setEnabled(false);
    connect(actionInfo_, &QAction::triggered, this, &MainForm::openInfoWindow);

    actionWeek_ = new QAction(QStringLiteral("Můj týden"), this);
    actionWeek_->setObjectName(QStringLiteral("MujTyden1"));
    actionWeek_->setEnabled(false);
    connect(actionWeek_, &QAction::triggered, this, &MainForm::openWeekWindow);

    actionConfiguration_ = new QAction(QStringLiteral("Konfigurace"), this);
    actionConfiguration_->setObjectName(QStringLiteral("Konfigurace1"));
    actionConfiguration_->setEnabled(false);
    connect(actionConfiguration_, &QAction::triggered, this, &MainForm::openConfiguration);

    actionQuit_ = new QAction(QStringLiteral("Ukončit"), this);
    actionQuit_->setObjectName(QStringLiteral("ActionUkoncit"));
    connect(actionQuit_, &QAction::triggered, this, &MainForm::closeForm);
}

void MainForm::createTrayMenu() {
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    trayMenu_->addAction(actionTaskEntry_);
    trayMenu_->addAction(actionEdit_);
    trayMenu_->addAction(actionInfo_);
    trayMenu_->addSeparator()->setObjectName(QStringLiteral("N1"));
    trayMenu_->addAction(actionWeek_);
    trayMenu_->addAction(actionConfiguration_);
    trayMenu_->addSeparator()->setObjectName(QStringLiteral("N2"));
    trayMenu_->addAction(actionQuit_);
}

void MainForm::createTimers() {
    clockTimer_ = new QTimer(this);
    clockTimer_->setObjectName(QStringLiteral("TimerCas"));
    clockTimer_->setInterval(500);
    connect(clockTimer_, &QTimer::timeout, this, &MainForm::tickClock);
    connect(&running_->reminderTimer(), &QTimer::timeout, this, &MainForm::askStillWorking);
    connect(&running_->questionTimer(), &QTimer::timeout, this, &MainForm::askElapsedTime);
    // The hint shows the running task's net time: a pause taken or ended shows at once.
    connect(running_, &task::RunningTask::changed, this, &MainForm::updateTrayHint);
}

void MainForm::showInTray() {
    services_.tray->setHint(QString());
    services_.tray->setMenu(trayMenu_);
    services_.tray->onActivate([this] { actionTaskEntry_->trigger(); });
    if (!showTrayIcon(*services_.tray, 30, services_.sleep)) {
        // No notification area: end without a word, before reading anything.
        QMetaObject::invokeMethod(this, &MainForm::closeForm, Qt::QueuedConnection);
        return;
    }
    loadConnectionIni();
    updateTrayHint();
    QMetaObject::invokeMethod(this, &MainForm::signIn, Qt::QueuedConnection);
}

void MainForm::loadConnectionIni() {
    const IniFile ini(services_.iniPath);
    serverName_ = trim(ini.readString(QStringLiteral("Pripojeni"), QStringLiteral("Server")));
    databaseName_ = trim(ini.readString(QStringLiteral("Pripojeni"), QStringLiteral("DBName")));
    session_.setDriverName(trim(ini.readString(QStringLiteral("Pripojeni"), QStringLiteral("Driver"))));
    session_.setEncryption(
        {trim(ini.readString(QStringLiteral("Pripojeni"), QStringLiteral("Encrypt"))),
         trim(ini.readString(QStringLiteral("Pripojeni"), QStringLiteral("TrustServerCertificate")))});
    const QString timeout = trim(ini.readString(QStringLiteral("Pripojeni"), QStringLiteral("QueryTimeout")));
    bool ok = true;
    const int seconds = timeout.isEmpty() ? db::kDefaultQueryTimeoutSeconds : timeout.toInt(&ok);
    if (ok && seconds >= 0) {
        session_.setQueryTimeout(seconds);
    } else {
        session_.setQueryTimeout(db::kDefaultQueryTimeoutSeconds);
        iniWarnings_ << QStringLiteral("Neplatná hodnota QueryTimeout=%1 v Korvitan.ini (počet sekund, "
                                       "0 = bez omezení); platí %2 s.")
                            .arg(timeout)
                            .arg(db::kDefaultQueryTimeoutSeconds);
    }
    const QString usual = trim(ini.readString(QStringLiteral("Evidence"), QStringLiteral("UvazekHodin")));
    ok = true;
    const double hours = usual.isEmpty() ? kDefaultUsualHours : decimalNumber(usual, &ok);
    if (ok && hours > 0 && hours <= 24) {
        usualHours_ = hours;
    } else {
        usualHours_ = kDefaultUsualHours;
        iniWarnings_ << QStringLiteral("Neplatná hodnota UvazekHodin=%1 v Korvitan.ini (počet hodin denně, "
                                       "nad 0 až 24, např. 7,5); platí %2 h.")
                            .arg(usual)
                            .arg(kDefaultUsualHours);
    }
}

bool MainForm::commandLineHasN() const {
    for (const QString& arg : services_.arguments)
        if (arg.compare(QLatin1String("/N"), Qt::CaseInsensitive) == 0 ||
            arg.compare(QLatin1String("-N"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void MainForm::signIn() {
    if (closed_) return;
    if (!iniWarnings_.isEmpty())
        services_.message(iniWarnings_.join(u'\n'), MessageType::Warning, MessageButton::OK);
    QString login, heslo;
    const bool commandLine = getSwitchValue(QStringLiteral("L"), login, services_.arguments) &&
                             getSwitchValue(QStringLiteral("P"), heslo, services_.arguments);
    if (!commandLine) login = services_.userName();
    for (;;) {
        if (!commandLine && !services_.loginDialog(serverName_, databaseName_, login, heslo)) {
            closeForm();
            return;
        }
        if (serverName_.isEmpty() || databaseName_.isEmpty()) {
            services_.message(QStringLiteral("Nejsou zadány parametry pro přihlášení."), MessageType::Error,
                              MessageButton::OK);
            closeForm();
            return;
        }
        QString error;
        if (session_.open(applicationTitle(), error, serverName_, databaseName_, login, heslo, false)) break;
        services_.message(error, MessageType::Error, MessageButton::OK);
        if (commandLine) {
            closeForm();
            return;
        }
        heslo.clear();  // the dialog asks for the password again
    }
    login_ = login;
    actionTaskEntry_->setEnabled(true);
    // Signed in from here on: an error in a later step (a first user without the right to create
    // the journal table, say) is shown and ends the steps, but the program stays usable.
    guarded([this] {
        loadUserCfg();
        initAfterLogin();
        createJournalTable();
        updateTrayHint();
        if (commandLineHasN())
            loadOpenTask();
        else
            openTaskEntry();
    });
}

void MainForm::loadUserCfg() {
    userFullName_.clear();
    try {
        const std::unique_ptr<db::SqlQuery> q = session_.createQuery();
        q->lines << QStringLiteral("SELECT FullName FROM TabUserCfg WHERE LoginName=SUSER_SNAME()");
        q->open();
        userFullName_ = q->get(u"FullName", QString());
    } catch (const db::DatabaseError&) {  // a missing table or row: the defaults apply
    }

    kodCinnosti_ = 0;
    settings_.infoPovolit = false;
    settings_.infoZobrazAutomaticky = false;
    settings_.infoAlwaysOnTop = false;
    settings_.varovaniProdleva = 0;
    settings_.varovaniVyberZakazky = 0;
    employeeId_ = 0;
    try {
        const std::unique_ptr<db::SqlQuery> q = session_.createQuery();
        q->lines << QStringLiteral(
            "SELECT E._KodCinnosti, E._InfoPovolit, E._InfoZobrAutomaticky, E._InfoAlwaysOnTop, "
            "E._VarovaniProdleva, E._VarovaniVyberZakazky, CZ.ID \r"
            "  FROM TabCisZam CZ \r"
            "    LEFT OUTER JOIN TabCisZam_Ext E ON (E.ID=CZ.ID) \r"
            "  WHERE CZ.LoginId=SUSER_SNAME() ");
        q->open();
        kodCinnosti_ = q->get(u"_KodCinnosti", 0);
        settings_.infoPovolit = q->get(u"_InfoPovolit", false);
        settings_.infoZobrazAutomaticky = q->get(u"_InfoZobrAutomaticky", false);
        settings_.infoAlwaysOnTop = q->get(u"_InfoAlwaysOnTop", false);
        settings_.varovaniProdleva = q->get(u"_VarovaniProdleva", 0);
        settings_.varovaniVyberZakazky = q->get(u"_VarovaniVyberZakazky", 0);
        employeeId_ = q->get(u"ID", 0);
    } catch (const db::DatabaseError&) {
    }
    if (userFullName_.isEmpty()) userFullName_ = login_;
}

void MainForm::initAfterLogin() {
    actionConfiguration_->setEnabled(true);
    actionWeek_->setEnabled(true);
    infoWindow_ = std::make_unique<windows::InfoWindow>(settings_.infoAlwaysOnTop);
    connect(infoWindow_.get(), &windows::InfoWindow::textClicked, this, [this] { openTaskEntry(); });
    infoWindow_->rememberPlacement(windows::placementKey(serverName_, databaseName_, login_));
    if (settings_.infoPovolit) {
        actionInfo_->setEnabled(true);
        if (settings_.infoZobrazAutomaticky) openInfoWindow();
    }
    // Both stay stopped until the task entry form starts a task.
    windows::setReminderInterval(running_->reminderTimer(), settings_.varovaniProdleva);
    windows::setReminderInterval(running_->questionTimer(), settings_.varovaniVyberZakazky);
    loadActivityTypes();
}

void MainForm::loadActivityTypes() {
    activityTypes_ = task::ActivityTypes::fromIniSection(
        IniFile(services_.iniPath)
            .readSectionValues(QStringLiteral("TypyCinnosti_") + QString::number(kodCinnosti_)));
}

void MainForm::openTaskEntry(bool forEditing) {
    if (!session_.isOpen() || closed_) return;
    TaskEntry& entry = *services_.taskEntry;
    if (entry.isShown()) return;  // the form is on screen: every further request waits for it
    guarded([&] {
        loadOpenTask();
        if (entry.isTiming()) {  // the form exists but is hidden and timing: let it carry on
            running_->setPauseAllowed(false);
            entry.setPauseAndEditMode(forEditing);
            return;
        }
        const TaskEntryResult result =
            entry.run(*this, *running_, session_, {userFullName_, activityTypes_, forEditing});
        switch (result.outcome) {
            case task::TaskOutcome::Completed:
                closeOpenTask(true);
                running_->setQuestionTime(DateTime());
                loadOpenTask();
                // The form opens at once, empty, for the next task.
                openTaskEntry();
                break;
            case task::TaskOutcome::Saved: updateOpenTask(result.booking); break;
            case task::TaskOutcome::Started: startTask(result.booking); break;
            case task::TaskOutcome::Cancelled: break;
        }
    });
}

void MainForm::refreshInfo(const journal::TaskSummary* summary, bool zahajeni) {
    if (infoWindow_) infoWindow_->refreshInfo(summary, zahajeni);
}

void MainForm::showError(const QString& text) {
    services_.message(text, MessageType::Error, MessageButton::OK);
}

void MainForm::createJournalTable() { journal_->createJournalTable(); }

void MainForm::loadOpenTask() {
    try {
        running_->setOpenTask(journal_->loadOpenTask());
    } catch (...) {
        running_->setOpenTask({});  // what the server holds is not known now: no task is shown
        throw;
    }
}

void MainForm::startTask(const journal::Booking& booking) {
    DateTime questionTime = running_->questionTime();
    journal_->startTask(booking, running_->pauseAccounting(), questionTime);
    running_->setQuestionTime(questionTime);
    loadOpenTask();
}

void MainForm::updateOpenTask(const journal::Booking& booking) { journal_->updateOpenTask(booking); }

void MainForm::closeOpenTask(bool dokonceno) {
    journal_->closeOpenTask(dokonceno, running_->pauseAccounting(), running_->questionTime());
}

void MainForm::updateTrayHint() {
    QString hint = QStringLiteral(">>> ") + applicationTitle() + QStringLiteral(" <<<\r");
    if (!session_.isOpen()) {
        hint += kNotSignedIn;
    } else {
        hint += QStringLiteral("Uživatel: ") + userFullName_;
        const journal::OpenTask& task = running_->openTask();
        if (task.isOpen()) {
            hint += QStringLiteral("\r\rTyp činnosti: ") +
                    trim(activityTypes_.name(task.booking.typCinnosti)) + u'\r';
            hint += QStringLiteral("Čas: ") +
                    task::durationText(running_->netElapsed(services_.clock->now()), u":");
        }
    }
    hint_ = hint;
    services_.tray->setHint(hint);
}

void MainForm::closeRunningTask() {
    if (!session_.isOpen() || !running_->openTask().isOpen()) return;
    try {
        closeOpenTask(false);
    } catch (const std::exception&) {  // the program must be able to end even without its server
    }
}

void MainForm::closeForm() {
    if (closed_) return;
    closed_ = true;
    clockTimer_->stop();
    running_->reminderTimer().stop();
    running_->questionTimer().stop();
    {
        std::optional<ShutdownDeadline> deadline;
        if (services_.shutdownOverdue) deadline.emplace(services_.shutdownLimit, services_.shutdownOverdue);
        closeRunningTask();
    }
    emit closed();
}

void MainForm::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        services_.message(db::userErrorText(std::current_exception(), session_), MessageType::Error,
                          MessageButton::OK);
    }
}

void MainForm::showMessage(const QString& text) {
    services_.message(text, MessageType::Plain, MessageButton::OK);
}

void MainForm::openInfoWindow() {
    if (infoWindow_ && !infoWindow_->isVisible()) infoWindow_->show();
}

void MainForm::openWeekWindow() {
    if (!session_.isOpen() || closed_) return;
    guarded([this] {
        if (!weekWindow_) {
            windows::WeekWindowInputs inputs;
            inputs.clock = services_.clock;
            inputs.usualHours = usualHours_;
            inputs.activityName = [this](qint32 code) { return trim(activityTypes_.name(code)); };
            inputs.runningHere = [this]() -> std::optional<journal::RunningHere> {
                if (!running_->openTask().isOpen()) return std::nullopt;
                const double net = running_->netElapsed(services_.clock->now());
                return journal::RunningHere{running_->openTask().id, std::llround(net * kSecondsPerDay)};
            };
            inputs.showError = [this](const QString& text) { showError(text); };
            weekWindow_ = std::make_unique<windows::WeekWindow>(session_, std::move(inputs));
            weekWindow_->rememberPlacement(windows::placementKey(serverName_, databaseName_, login_));
        }
        // Read anew at each opening: the journal has moved on since the last one.
        weekWindow_->showWeekOf(toQDateTime(services_.clock->now()).date());
        weekWindow_->show();
        weekWindow_->raise();
        weekWindow_->activateWindow();
    });
}

void MainForm::openConfiguration() {
    guarded([this] { windows::openConfiguration(*this, configDialog_); });
}

void MainForm::askStillWorking() {
    // The other question is on screen: try a full interval later.
    if (warningWindow_->isVisible()) return;
    running_->reminderTimer().stop();
    warningWindow_->setQuestion(QStringLiteral("Stále rozpracováno?"),
                                infoWindow_ ? infoWindow_->infoText() : QString());
    if (warningWindow_->exec() == QDialog::Accepted)
        armIfSet(running_->reminderTimer());  // the interval may have become 0 while the question was open
    else
        openTaskEntry();
}

void MainForm::askElapsedTime() {
    if (warningWindow_->isVisible()) return;
    running_->questionTimer().stop();
    warningWindow_->setQuestion(QStringLiteral("Chcete uplynulou dobu evidovat na tento úkol?"),
                                infoWindow_ ? infoWindow_->infoText() : QString());
    if (warningWindow_->exec() == QDialog::Accepted) {
        running_->setQuestionTime(DateTime());
        armIfSet(running_->questionTimer());
    } else {
        // From now on the time belongs to whatever task the user picks next.
        running_->setQuestionTime(services_.clock->now());
        running_->setPauseAllowed(false);
        openTaskEntry();
    }
}

void MainForm::tickClock() {
    if (!session_.isOpen()) return;  // nothing to open before the sign-in
    // The notification area offers no mouse-move event here, so this tick keeps the hint's time
    // current instead.
    updateTrayHint();
    // The form's own clock makes the lunch break; it runs only while the form is open, so the form
    // is opened (or brought to the front) two seconds before each edge.
    const DateTime soon = services_.clock->now() + 2 * kOneSecond;
    if (running_->lunchBreakEdge(soon) == task::RunningTask::LunchBreakEdge::None) return;
    if (services_.taskEntry->isOpen())
        services_.taskEntry->bringToFront();
    else
        openTaskEntry();
}

}  // namespace korvitan::app

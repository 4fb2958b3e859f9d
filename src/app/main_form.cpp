#include "main_form.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "app/shutdown_deadline.h"
#include "common/inifile.h"
#include "common/switches.h"
#include "common/timers.h"
#include "common/text.h"
#include "common/username.h"
#include "common/version.h"
#include "db/error_text.h"
#include "windows/absence_question.h"
#include "windows/login_form.h"

namespace korvitan::app {

namespace {

const QString kNotSignedIn = QStringLiteral("Nepřihlášen");
// Minutes without input after which the user counts as away from the computer.
constexpr int kDefaultAbsenceMinutes = 10;

// A number of Korvitan.ini's [Evidence] section, with a point or a comma.
struct EvidenceSetting {
    QStringView key;
    double fallback;  // when missing or bad
    QStringView meaning;
    QStringView unit;
    bool (*allowed)(double);
};

// A bad value gets the default and a warning the user reads before the sign-in.
double evidenceNumber(const IniFile& ini, const EvidenceSetting& setting, QStringList& warnings) {
    const QString text = trim(ini.readString(QStringLiteral("Evidence"), setting.key.toString()));
    if (text.isEmpty()) return setting.fallback;
    bool ok = false;
    const double value = decimalNumber(text, &ok);
    if (ok && setting.allowed(value)) return value;
    warnings << QStringLiteral("Neplatná hodnota %1=%2 v Korvitan.ini (%3); platí %4 %5.")
                    .arg(setting.key, text, setting.meaning, QString::number(setting.fallback), setting.unit);
    return setting.fallback;
}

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
    connect(running_, &task::RunningTask::changed, this, &MainForm::showAbsence);
    if (services_.idle) {
        absenceWatch_ = new task::AbsenceWatch(*services_.idle, *running_, this);
        connect(absenceWatch_, &task::AbsenceWatch::absenceBegan, this, [this] {
            // A reminder on screen has nobody to answer it now; it asks again an interval later.
            if (warningWindow_ && warningWindow_->isVisible()) warningWindow_->withdraw();
        });
        // Queued: the question waits in its own event loop, not inside the watch's poll.
        connect(absenceWatch_, &task::AbsenceWatch::userReturned, this, &MainForm::askAboutAbsence,
                Qt::QueuedConnection);
    }
    recorder_ = new task::RunningTaskRecorder(*running_, this);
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
    usualHours_ = evidenceNumber(ini,
                                 {u"UvazekHodin", kDefaultUsualHours,
                                  u"počet hodin denně, nad 0 až 24, např. 7,5", u"h",
                                  [](double hours) { return hours > 0 && hours <= 24; }},
                                 iniWarnings_);
    const double minutes =
        evidenceNumber(ini,
                       {u"NepritomnostMinut", kDefaultAbsenceMinutes, u"počet minut, 0 = nesledovat", u"min",
                        [](double value) { return value >= 0; }},
                       iniWarnings_);
    if (absenceWatch_) absenceWatch_->setThresholdMinutes(minutes);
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
    recorder_->setOwner(login_, serverName_, databaseName_);
    actionTaskEntry_->setEnabled(true);
    // Signed in from here on: an error in a later step (a first user without the right to create
    // the journal table, say) is shown and ends the steps, but the program stays usable.
    guarded([this] {
        loadUserCfg();
        initAfterLogin();
        createJournalTable();
        updateTrayHint();
        settleTaskLeftRunning();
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
        if (std::exchange(reopenTaskEntry_, false)) openTaskEntry();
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
        // What the server holds is not known now: no task is shown, and the record stays as it was.
        const auto held = recorder_->hold();
        running_->setOpenTask({});
        throw;
    }
}

void MainForm::startTask(const journal::Booking& booking) {
    DateTime questionTime = running_->questionTime();
    journal_->startTask(booking, running_->pauseAccounting(), questionTime);
    running_->setQuestionTime(questionTime);
    loadOpenTask();
}

void MainForm::updateOpenTask(const journal::Booking& booking) {
    journal_->updateOpenTask(booking);
    recorder_->write();  // a sign of life like any other journal write
}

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
            if (const std::optional<DateTime> away = running_->absentSince())
                hint += QStringLiteral("\rPřerušeno: nepřítomnost od ") + hourMinuteText(*away);
        }
    }
    hint_ = hint;
    services_.tray->setHint(hint);
}

void MainForm::closeRunningTask() {
    // A task whose record waits for the user's answer is left to the next start, which asks again.
    if (!session_.isOpen() || !running_->openTask().isOpen() || !recorder_->isFollowing()) return;
    // The end goes into the record first: should the closing row not reach the server, or the
    // deadline end the process, the next start books the task to this moment.
    const DateTime questionTime = running_->questionTime();
    recorder_->write(questionTime.value != 0 ? questionTime : services_.clock->now());
    try {
        closeOpenTask(false);
        recorder_->remove();
    } catch (const std::exception&) {  // the program must be able to end even without its server
    }
}

void MainForm::settleTaskLeftRunning() {
    if (!recorder_->file().exists()) return;  // the usual start: not a statement more
    const std::optional<journal::RunningTaskRecord> record = recorder_->file().read();
    journal::RecordVerdict verdict = journal::RecordVerdict::Drop;
    {
        // Loading would rewrite the record before it is judged.
        const auto held = recorder_->hold();
        loadOpenTask();
        if (record) verdict = journal::judgeRecord(*record, running_->openTask(), services_.clock->now());
    }
    switch (verdict) {
        case journal::RecordVerdict::Drop: break;
        case journal::RecordVerdict::TakeUp: running_->restorePause(record->pause); break;
        case journal::RecordVerdict::CloseAtEnd: closeOpenTaskAt(record->closingTime(), record->pause); break;
        case journal::RecordVerdict::Ask: {
            const QString dayAndTime = QStringLiteral("d.M.yyyy H:mm");
            const QString question =
                QStringLiteral("Úkol zahájený %1 nebyl řádně ukončen. Program naposledy běžel %2.\n"
                               "Ukončit úkol v %3?")
                    .arg(toQDateTime(running_->openTask().casZahajeni).toString(dayAndTime),
                         toQDateTime(record->lastAlive).toString(dayAndTime),
                         hourMinuteText(record->lastAlive));
            const MessageButton answer = [&] {
                const auto held = recorder_->hold();
                return services_.message(question, MessageType::Confirmation,
                                         MessageButton::Yes | MessageButton::No);
            }();
            if (closed_) return;  // ended while asking: the next start asks again
            // The tray may have opened the task entry form meanwhile, and another task begun there.
            if (running_->openTask().id != record->openRowId) break;
            if (answer == MessageButton::Yes)
                closeOpenTaskAt(record->closingTime(), record->pause);
            else
                running_->restorePause(record->pause);
            break;
        }
    }
    recorder_->follow();
}

void MainForm::closeOpenTaskAt(DateTime at, journal::PauseState pause) {
    // Ended, not completed. A workstation clock behind the server's must not book less than nothing.
    journal_->closeOpenTask(false, pause, std::max(at, running_->openTask().casZahajeni));
    running_->pauseAccounting() = {};
    running_->setQuestionTime(DateTime());
    running_->setProgress(task::Progress::Running);
    loadOpenTask();
}

void MainForm::closeForm() {
    if (closed_) return;
    closed_ = true;
    clockTimer_->stop();
    if (absenceWatch_) absenceWatch_->setThresholdMinutes(0);
    recorder_->stop();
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
    // The other question is on screen, or nobody is at the computer: try a full interval later.
    if (warningWindow_->isVisible() || running_->absentSince()) return;
    running_->reminderTimer().stop();
    warningWindow_->setQuestion(QStringLiteral("Stále rozpracováno?"),
                                infoWindow_ ? infoWindow_->infoText() : QString());
    const int answer = warningWindow_->exec();
    if (answer == QDialog::Accepted || answer == windows::WarningWindow::Withdrawn)
        armIfSet(running_->reminderTimer());  // the interval may have become 0 while the question was open
    else
        openTaskEntry();
}

void MainForm::askElapsedTime() {
    if (warningWindow_->isVisible() || running_->absentSince()) return;
    running_->questionTimer().stop();
    warningWindow_->setQuestion(QStringLiteral("Chcete uplynulou dobu evidovat na tento úkol?"),
                                infoWindow_ ? infoWindow_->infoText() : QString());
    const int answer = warningWindow_->exec();
    if (answer == windows::WarningWindow::Withdrawn) {
        armIfSet(running_->questionTimer());
    } else if (answer == QDialog::Accepted) {
        running_->setQuestionTime(DateTime());
        armIfSet(running_->questionTimer());
    } else {
        // From now on the time belongs to whatever task the user picks next.
        running_->setQuestionTime(services_.clock->now());
        running_->setPauseAllowed(false);
        openTaskEntry();
    }
}

void MainForm::askAboutAbsence(task::TimeSpan absence) {
    if (closed_) return;
    if (!running_->absentSince()) {  // the task ended meanwhile
        absenceWatch_->answered();
        return;
    }
    windows::AbsenceQuestion question(absence.from, absence.to, runningTaskLines());
    const windows::AbsenceAnswer answer = question.ask();
    // The program may have ended, or another task begun from the tray, while the question waited:
    // the answer was not about that one.
    if (!closed_ && running_->absentSince() == absence.from) {
        guarded([&] {
            switch (answer) {
                case windows::AbsenceAnswer::Keep: running_->keepAbsence(); break;
                case windows::AbsenceAnswer::Subtract: running_->subtractAbsence(absence.to); break;
                case windows::AbsenceAnswer::End: endTaskAt(absence.from); break;
            }
        });
    }
    absenceWatch_->answered();
}

void MainForm::endTaskAt(DateTime at) {
    // A "no" to the elapsed-time question before the absence already ended the task's time there.
    const DateTime questionTime = running_->questionTime();
    const DateTime end = questionTime.value != 0 && questionTime < at ? questionTime : at;
    try {
        closeOpenTaskAt(end, running_->pauseAccountingAt(end));
    } catch (...) {
        running_->keepAbsence();  // the time stays in the task; the user can still end it by hand
        throw;
    }
    // The form for the next task. One already open shows the task that has just ended: it goes
    // first, and opens again empty once it has.
    if (services_.taskEntry->isOpen()) {
        reopenTaskEntry_ = true;
        services_.taskEntry->dismiss();
    } else {
        openTaskEntry();
    }
}

QString MainForm::runningTaskLines() const {
    const journal::OpenTask& task = running_->openTask();
    QStringList lines{QStringLiteral("Typ činnosti: ") + trim(activityTypes_.name(task.booking.typCinnosti))};
    const auto add = [&lines](const QString& label, const QString& text) {
        if (!text.isEmpty()) lines << label + text;
    };
    add(QStringLiteral("Organizace: "), task.organizace);
    add(QStringLiteral("Dílec: "), task.kmenZbozi);
    add(QStringLiteral("Zakázka: "), task.zakazka);
    add(QStringLiteral("Středisko: "), task.stredisko);
    add(QStringLiteral("Projekt: "), task.projekt);
    add(QStringLiteral("Poznámka: "), task.booking.poznamka);
    return lines.join(u'\n');
}

void MainForm::showAbsence() {
    if (!infoWindow_) return;
    const std::optional<DateTime> away = running_->absentSince();
    infoWindow_->showAbsence(away ? hourMinuteText(*away) : QString());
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

#include "main_form.h"

#include <QCollator>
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

// The value of the first "name=value" entry called aName.
QString valueOfName(const QStringList& entries, const QString& aName) {
    for (const QString& entry : entries) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq >= 0 && entry.left(eq) == aName) return entry.mid(eq + 1);
    }
    return {};
}

QString twoDigits(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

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
    : QWidget(parent, Qt::FramelessWindowHint), services_(std::move(services)) {
    setObjectName(QStringLiteral("frKorvitanMainForm"));
    setWindowTitle(QStringLiteral("Korvitan"));

    actionTaskEntry_ = new QAction(QStringLiteral("Evidence"), this);
    actionTaskEntry_->setObjectName(QStringLiteral("ActionKorvitan"));
    actionTaskEntry_->setEnabled(false);  // enabled while the connection is open
    connect(actionTaskEntry_, &QAction::triggered, this, [this] { openTaskEntry(actionTaskEntry_); });
    actionQuit_ = new QAction(QStringLiteral("Ukončit"), this);
    actionQuit_->setObjectName(QStringLiteral("ActionUkoncit"));
    connect(actionQuit_, &QAction::triggered, this, &MainForm::closeForm);

    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    trayMenu_->addAction(actionTaskEntry_);
    actionEdit_ = trayMenu_->addAction(QStringLiteral("Editovat"));
    actionEdit_->setObjectName(QStringLiteral("Editovat1"));
    actionEdit_->setEnabled(false);
    connect(actionEdit_, &QAction::triggered, this, [this] { openTaskEntry(actionEdit_); });
    actionInfo_ = trayMenu_->addAction(QStringLiteral("Info okno"));
    actionInfo_->setObjectName(QStringLiteral("Infookno1"));
    actionInfo_->setEnabled(false);
    connect(actionInfo_, &QAction::triggered, this, &MainForm::openInfoWindow);
    trayMenu_->addSeparator()->setObjectName(QStringLiteral("N1"));
    actionConfiguration_ = trayMenu_->addAction(QStringLiteral("Konfigurace"));
    actionConfiguration_->setObjectName(QStringLiteral("Konfigurace1"));
    actionConfiguration_->setEnabled(false);
    connect(actionConfiguration_, &QAction::triggered, this, &MainForm::openConfiguration);
    trayMenu_->addSeparator()->setObjectName(QStringLiteral("N2"));
    trayMenu_->addAction(actionQuit_);

    reminderTimer_ = new QTimer(this);
    reminderTimer_->setObjectName(QStringLiteral("TimerVarovani"));
    questionTimer_ = new QTimer(this);
    questionTimer_->setObjectName(QStringLiteral("TimerVarovaniZmena"));
    TimerCas = new QTimer(this);
    TimerCas->setObjectName(QStringLiteral("TimerCas"));
    TimerCas->setInterval(500);
    connect(reminderTimer_, &QTimer::timeout, this, &MainForm::askStillWorking);
    connect(questionTimer_, &QTimer::timeout, this, &MainForm::askElapsedTime);
    connect(TimerCas, &QTimer::timeout, this, &MainForm::tickClock);

    journal_ = std::make_unique<journal::Journal>(SQL);
    initialise();
    warningWindow_ = std::make_unique<windows::WarningWindow>();
    configDialog_ = std::make_unique<windows::ConfigDialog>();
    TimerCas->start();
}

MainForm::~MainForm() { SQL.close(); }

void MainForm::initialise() {
    prerusenoAutomatem_ = false;
    pauseEnable_ = false;
    pauseText_ = QStringLiteral("Přerušit");
    services_.tray->setHint(QString());
    services_.tray->setMenu(trayMenu_);
    services_.tray->onActivate([this] { actionTaskEntry_->trigger(); });
    userFullName_.clear();
    kodCinnosti_ = 0;
    if (!showTrayIcon(*services_.tray, 30, services_.sleep)) {
        // No notification area: end without a word, before reading anything.
        QMetaObject::invokeMethod(this, &MainForm::closeForm, Qt::QueuedConnection);
        return;
    }
    loadConnectionIni();
    updateTrayHint();
    QMetaObject::invokeMethod(this, &MainForm::signIn, Qt::QueuedConnection);
    bpauza = encodeTime(12, 0, 0);
    epauza = encodeTime(12, 30, 0);
    bpreruseni = bpauza - encodeTime(0, 0, 2).value;
    epreruseni = epauza - encodeTime(0, 0, 2).value;
}

void MainForm::loadConnectionIni() {
    const IniFile ini(services_.iniPath);
    sqlServerName_ = trim(ini.readString(QStringLiteral("Pripojeni"), QStringLiteral("Server")));
    sqldbName_ = trim(ini.readString(QStringLiteral("Pripojeni"), QStringLiteral("DBName")));
    sqlDriver_ = trim(ini.readString(QStringLiteral("Pripojeni"), QStringLiteral("Driver")));
    SQL.setDriverName(sqlDriver_);
    SQL.setEncryption({trim(ini.readString(QStringLiteral("Pripojeni"), QStringLiteral("Encrypt"))),
                       trim(ini.readString(QStringLiteral("Pripojeni"), QStringLiteral("TrustServerCertificate")))});
    const QString timeout = trim(ini.readString(QStringLiteral("Pripojeni"), QStringLiteral("QueryTimeout")));
    bool ok = true;
    const int seconds = timeout.isEmpty() ? db::kDefaultQueryTimeoutSeconds : timeout.toInt(&ok);
    if (ok && seconds >= 0) {
        SQL.setQueryTimeout(seconds);
    } else {
        SQL.setQueryTimeout(db::kDefaultQueryTimeoutSeconds);
        iniWarning_ = QStringLiteral("Neplatná hodnota QueryTimeout=%1 v Korvitan.ini (počet sekund, 0 = bez "
                                     "omezení); platí %2 s.")
                          .arg(timeout)
                          .arg(db::kDefaultQueryTimeoutSeconds);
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
    if (!iniWarning_.isEmpty()) services_.message(iniWarning_, MessageType::Warning, MessageButton::OK);
    QString login, heslo;
    const bool commandLine = getSwitchValue(QStringLiteral("L"), login, services_.arguments) &&
                             getSwitchValue(QStringLiteral("P"), heslo, services_.arguments);
    if (!commandLine) login = services_.userName();
    for (;;) {
        if (!commandLine && !services_.loginDialog(sqlServerName_, sqldbName_, login, heslo)) {
            closeForm();
            return;
        }
        if (sqlServerName_.isEmpty() || sqldbName_.isEmpty()) {
            services_.message(QStringLiteral("Nejsou zadány parametry pro přihlášení."), MessageType::Error,
                              MessageButton::OK);
            closeForm();
            return;
        }
        QString error;
        if (SQL.open(applicationTitle(), error, sqlServerName_, sqldbName_, login, heslo, false)) break;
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
            openTaskEntry(actionTaskEntry_);
    });
}

void MainForm::loadUserCfg() {
    Variant fullName;
    try {
        SQL.selectFirstRow(QStringLiteral("SELECT FullName FROM TabUserCfg WHERE LoginName=SUSER_SNAME()"), {fullName});
    } catch (const db::DatabaseError&) {  // a missing table or row: the defaults apply
    }
    userFullName_ = varCoalesce(fullName, Variant(QString())).toString();

    Variant kod, povolit, automaticky, onTop, prodleva, vyber, id;
    try {
        SQL.selectFirstRow(QStringLiteral("SELECT E._KodCinnosti, E._InfoPovolit, E._InfoZobrAutomaticky, E._InfoAlwaysOnTop, "
                                  "E._VarovaniProdleva, E._VarovaniVyberZakazky, CZ.ID \r"
                                  "  FROM TabCisZam CZ \r"
                                  "    LEFT OUTER JOIN TabCisZam_Ext E ON (E.ID=CZ.ID) \r"
                                  "  WHERE CZ.LoginId=SUSER_SNAME() "),
                   {kod, povolit, automaticky, onTop, prodleva, vyber, id});
    } catch (const db::DatabaseError&) {
    }
    kodCinnosti_ = varCoalesce(kod, Variant(0)).toInt();
    infoPovolit_ = varCoalesce(povolit, Variant(false)).toBool();
    infoZobrazAutomaticky_ = varCoalesce(automaticky, Variant(false)).toBool();
    infoAlwaysOnTop_ = varCoalesce(onTop, Variant(false)).toBool();
    varovaniProdleva_ = varCoalesce(prodleva, Variant(0)).toInt();
    varovaniVyberZakazky_ = varCoalesce(vyber, Variant(0)).toInt();
    IDZamestnance = varCoalesce(id, Variant(0)).toInt();
    if (userFullName_.isEmpty()) userFullName_ = login_;
}

void MainForm::initAfterLogin() {
    actionConfiguration_->setEnabled(true);
    infoWindow_ = std::make_unique<windows::InfoWindow>(infoAlwaysOnTop_, [this](QObject* sender) { openTaskEntry(sender); });
    infoWindow_->rememberPlacement(windows::placementKey(sqlServerName_, sqldbName_, login_));
    if (infoPovolit_) {
        actionInfo_->setEnabled(true);
        if (infoZobrazAutomaticky_) openInfoWindow();
    }
    // Both stay stopped until the task entry form starts a task.
    windows::setReminderInterval(*reminderTimer_, varovaniProdleva_);
    windows::setReminderInterval(*questionTimer_, varovaniVyberZakazky_);

    typyCinnosti_.clear();
    const QStringList section =
        IniFile(services_.iniPath).readSectionValues(QStringLiteral("TypyCinnosti_") + QString::number(kodCinnosti_));
    QStringList names;
    for (const QString& entry : section) names << entry.mid(entry.indexOf(u'=') + 1);
    QCollator collator;  // the workstation's locale: Czech puts "ch" after "h"
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), collator);
    for (const QString& name : names)
        typyCinnosti_ << QStringLiteral("%1=%2").arg(getNameOfValue(section, name), name);
}

void MainForm::openTaskEntry(QObject* Sender) {
    if (!SQL.isOpen() || closed_) return;
    TaskEntry& entry = *services_.taskEntry;
    if (entry.isActivated()) return;  // the form is on screen: every further request waits for it
    guarded([&] {
        loadOpenTask();
        editace_ = Sender == actionEdit_;
        if (entry.isTiming()) {  // the form exists but is hidden and timing: let it carry on
            pauseEnable_ = false;
            entry.setPauseAndEditMode(false, editace_);
            return;
        }
        TaskEntryRequest r;
        r.sql = &SQL;
        r.userFullName = userFullName_;
        r.typyCinnosti = &typyCinnosti_;
        r.values = {task_.booking.idZakazka, task_.booking.idKmenZbozi, task_.booking.idOrg,   task_.booking.idStredisko,
                    task_.booking.idProjekt,      task_.booking.typCinnosti, task_.booking.poznamka};
        r.casZahajeni = task_.casZahajeni;
        r.pauseEnable = &pauseEnable_;
        r.pauseText = &pauseText_;
        r.editace = editace_;
        r.prerusenoAutomatem = prerusenoAutomatem_;
        const bool accepted = entry.go(*this, r);
        bool again = false;
        if (accepted) {
            if (r.dokonceno) {
                closeOpenTask(true);
                casVarovaniZmena_ = DateTime();
                loadOpenTask();
                again = true;
            } else if (editace_) {
                updateOpenTask(r.values);
            } else {
                startTask(r.values);
            }
        }
        prerusenoAutomatem_ = r.prerusenoAutomatem;
        // After a completion the form opens at once, empty, for the next task.
        if (again) openTaskEntry(this);
    });
}

void MainForm::refreshInfo(const windows::InfoSource* form, bool zahajeni) {
    if (infoWindow_) infoWindow_->refreshInfo(form, zahajeni);
}

void MainForm::ShowError(const QString& text) { services_.message(text, MessageType::Error, MessageButton::OK); }

void MainForm::createJournalTable() { journal_->createJournalTable(); }

void MainForm::loadOpenTask() {
    task_ = journal::OpenTask{};
    task_ = journal_->loadOpenTask();
    updateTrayHint();
}

void MainForm::startTask(const journal::Booking& v) {
    journal_->startTask(v, pause_, casVarovaniZmena_);
    loadOpenTask();
}

void MainForm::updateOpenTask(const journal::Booking& v) { journal_->updateOpenTask(v); }

void MainForm::closeOpenTask(bool aDokonceno) { journal_->closeOpenTask(aDokonceno, pause_, casVarovaniZmena_); }

void MainForm::updateTrayHint() {
    QString hint = QStringLiteral(">>> ") + applicationTitle() + QStringLiteral(" <<<\r");
    if (!SQL.isOpen()) {
        hint += kNotSignedIn;
    } else {
        hint += QStringLiteral("Uživatel: ") + userFullName_;
        if (task_.id > 0) {
            hint += QStringLiteral("\r\rTyp činnosti: ") +
                    trim(valueOfName(typyCinnosti_, QString::number(task_.booking.typCinnosti))) + u'\r';
            const DateTime now = services_.clock->now();
            const double running = pause_.casPreruseni.value != 0 ? now - pause_.casPreruseni : 0.0;
            const double net = (now - task_.casZahajeni) - (pause_.dobaPreruseni + running);
            const qint64 seconds = static_cast<qint64>(std::trunc(net * kSecondsPerDay + 1e-6));
            hint += QStringLiteral("Čas: %1:%2:%3")
                        .arg(seconds / 3600)
                        .arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
        }
    }
    hint_ = hint;
    services_.tray->setHint(hint);
}

void MainForm::closeRunningTask() {
    if (!SQL.isOpen() || task_.id <= 0) return;
    try {
        closeOpenTask(false);
    } catch (const std::exception&) {  // the program must be able to end even without its server
    }
}

void MainForm::closeForm() {
    if (closed_) return;
    closed_ = true;
    TimerCas->stop();
    reminderTimer_->stop();
    questionTimer_->stop();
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
        services_.message(db::userErrorText(std::current_exception(), SQL), MessageType::Error, MessageButton::OK);
    }
}

void MainForm::showMessage(const QString& text) {
    services_.message(text, MessageType::Plain, MessageButton::OK);
}

void MainForm::openInfoWindow() {
    if (infoWindow_ && !infoWindow_->isVisible()) infoWindow_->show();
}

void MainForm::openConfiguration() {
    guarded([this] { windows::openConfiguration(*configDialog_, *this); });
}

windows::UserSettings MainForm::currentSettings() const {
    return {infoPovolit_, infoZobrazAutomaticky_, infoAlwaysOnTop_, varovaniProdleva_, varovaniVyberZakazky_};
}

void MainForm::applySettings(const windows::UserSettings& s) {
    infoPovolit_ = s.infoPovolit_;
    infoZobrazAutomaticky_ = s.infoZobrazAutomaticky_;
    infoAlwaysOnTop_ = s.infoAlwaysOnTop_;
    varovaniProdleva_ = s.varovaniProdleva_;
    varovaniVyberZakazky_ = s.varovaniVyberZakazky_;
}

void MainForm::askStillWorking() {
    if (warningWindow_->isVisible()) return;  // the other question is on screen: try a full interval later
    reminderTimer_->stop();
    warningWindow_->prepare(QStringLiteral("Stále rozpracováno?"), infoWindow_ ? infoWindow_->infoText() : QString());
    if (warningWindow_->exec() == mrYes)
        armIfSet(*reminderTimer_);  // the interval may have become 0 while the question was open
    else
        openTaskEntry(this);
}

void MainForm::askElapsedTime() {
    if (warningWindow_->isVisible()) return;
    questionTimer_->stop();
    warningWindow_->prepare(QStringLiteral("Chcete uplynulou dobu evidovat na tento úkol?"),
                       infoWindow_ ? infoWindow_->infoText() : QString());
    if (warningWindow_->exec() == mrYes) {
        casVarovaniZmena_ = DateTime();
        armIfSet(*questionTimer_);
    } else {
        // From now on the time belongs to whatever task the user picks next.
        casVarovaniZmena_ = services_.clock->now();
        pauseEnable_ = false;
        openTaskEntry(this);
    }
}

void MainForm::tickClock() {
    if (!SQL.isOpen()) return;  // nothing to open before the sign-in
    // The notification area offers no mouse-move event here, so this tick keeps the hint's time
    // current instead.
    updateTrayHint();
    // The form's own clock makes the lunch break; it runs only while the form is open, so the form
    // is opened two seconds before each edge.
    const QTime now = toQDateTime(services_.clock->now()).time();
    const auto atSecond = [&now](DateTime t) {
        const QTime edge = toQDateTime(t).time();
        return now.hour() == edge.hour() && now.minute() == edge.minute() && now.second() == edge.second();
    };
    const bool beforeBreak = atSecond(bpreruseni) && pauseText_ == QStringLiteral("Přerušit");
    const bool beforeEnd =
        !beforeBreak && atSecond(epreruseni) && pauseText_ == QStringLiteral("Pokračovat") && prerusenoAutomatem_;
    if ((beforeBreak || beforeEnd) && !services_.taskEntry->isRunning()) openTaskEntry(this);
}

}  // namespace korvitan::app

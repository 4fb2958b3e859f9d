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

MainFormServices DefaultServices(TrayIcon& tray, const Clock& clock, TaskEntry& taskEntry) {
    MainFormServices s;
    s.taskEntry = &taskEntry;
    s.tray = &tray;
    s.clock = &clock;
    s.arguments = QCoreApplication::arguments().mid(1);
    s.iniPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Korvitan.ini"));
    s.userName = GetWinUserName;
    s.loginDialog = windows::TfrLoginForm::Go;
    s.message = [](const QString& text, MessageType type, MessageButtons buttons) {
        return MessageDlgCZ(text, type, buttons);
    };
    s.shutdownOverdue = EndProcessNow;
    return s;
}

TfrKorvitanMainForm::TfrKorvitanMainForm(MainFormServices services, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), services_(std::move(services)) {
    setObjectName(QStringLiteral("frKorvitanMainForm"));
    setWindowTitle(QStringLiteral("Korvitan"));

    ActionKorvitan = new QAction(QStringLiteral("Evidence"), this);
    ActionKorvitan->setObjectName(QStringLiteral("ActionKorvitan"));
    ActionKorvitan->setEnabled(false);  // enabled while the connection is open
    connect(ActionKorvitan, &QAction::triggered, this, [this] { ActionKorvitanExecute(ActionKorvitan); });
    ActionUkoncit = new QAction(QStringLiteral("Ukončit"), this);
    ActionUkoncit->setObjectName(QStringLiteral("ActionUkoncit"));
    connect(ActionUkoncit, &QAction::triggered, this, &TfrKorvitanMainForm::CloseForm);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ActionKorvitan);
    Editovat1 = PopupMenu1->addAction(QStringLiteral("Editovat"));
    Editovat1->setObjectName(QStringLiteral("Editovat1"));
    Editovat1->setEnabled(false);
    connect(Editovat1, &QAction::triggered, this, [this] { ActionKorvitanExecute(Editovat1); });
    Infookno1 = PopupMenu1->addAction(QStringLiteral("Info okno"));
    Infookno1->setObjectName(QStringLiteral("Infookno1"));
    Infookno1->setEnabled(false);
    connect(Infookno1, &QAction::triggered, this, &TfrKorvitanMainForm::Infookno1Click);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Konfigurace1 = PopupMenu1->addAction(QStringLiteral("Konfigurace"));
    Konfigurace1->setObjectName(QStringLiteral("Konfigurace1"));
    Konfigurace1->setEnabled(false);
    connect(Konfigurace1, &QAction::triggered, this, &TfrKorvitanMainForm::Konfigurace1Click);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    PopupMenu1->addAction(ActionUkoncit);

    TimerVarovani = new QTimer(this);
    TimerVarovani->setObjectName(QStringLiteral("TimerVarovani"));
    TimerVarovaniZmena = new QTimer(this);
    TimerVarovaniZmena->setObjectName(QStringLiteral("TimerVarovaniZmena"));
    TimerCas = new QTimer(this);
    TimerCas->setObjectName(QStringLiteral("TimerCas"));
    TimerCas->setInterval(500);
    connect(TimerVarovani, &QTimer::timeout, this, &TfrKorvitanMainForm::TimerVarovaniTimer);
    connect(TimerVarovaniZmena, &QTimer::timeout, this, &TfrKorvitanMainForm::TimerVarovaniZmenaTimer);
    connect(TimerCas, &QTimer::timeout, this, &TfrKorvitanMainForm::TimerCasTimer);

    journal_ = std::make_unique<journal::Journal>(SQL);
    FormCreate();
    FVarovani = std::make_unique<windows::TFVarovani>();
    FKonfig = std::make_unique<windows::TFKonfig>();
    TimerCas->start();
}

TfrKorvitanMainForm::~TfrKorvitanMainForm() { SQL.CloseSQLServer(); }

void TfrKorvitanMainForm::FormCreate() {
    FPrerusenoAutomatem = false;
    gPauseEnable = false;
    gPauseText = QStringLiteral("Přerušit");
    services_.tray->SetHint(QString());
    services_.tray->SetMenu(PopupMenu1);
    services_.tray->OnActivate([this] { ActionKorvitan->trigger(); });
    FUserFullName.clear();
    FKodCinnosti = 0;
    if (!ShowTrayIcon(*services_.tray, 30, services_.sleep)) {
        // No notification area: end without a word, before reading anything.
        QMetaObject::invokeMethod(this, &TfrKorvitanMainForm::CloseForm, Qt::QueuedConnection);
        return;
    }
    LoadConnectionIni();
    UpdateTrayHint();
    QMetaObject::invokeMethod(this, &TfrKorvitanMainForm::WMLogin, Qt::QueuedConnection);
    bpauza = EncodeTime(12, 0, 0);
    epauza = EncodeTime(12, 30, 0);
    bpreruseni = bpauza - EncodeTime(0, 0, 2).value;
    epreruseni = epauza - EncodeTime(0, 0, 2).value;
}

void TfrKorvitanMainForm::LoadConnectionIni() {
    const IniFile ini(services_.iniPath);
    FSQLServerName = Trim(ini.ReadString(QStringLiteral("Pripojeni"), QStringLiteral("Server")));
    FSQLDBName = Trim(ini.ReadString(QStringLiteral("Pripojeni"), QStringLiteral("DBName")));
    FSQLDriver = Trim(ini.ReadString(QStringLiteral("Pripojeni"), QStringLiteral("Driver")));
    SQL.SetDriverName(FSQLDriver);
    SQL.SetEncryption({Trim(ini.ReadString(QStringLiteral("Pripojeni"), QStringLiteral("Encrypt"))),
                       Trim(ini.ReadString(QStringLiteral("Pripojeni"), QStringLiteral("TrustServerCertificate")))});
    const QString timeout = Trim(ini.ReadString(QStringLiteral("Pripojeni"), QStringLiteral("QueryTimeout")));
    bool ok = true;
    const int seconds = timeout.isEmpty() ? db::kDefaultQueryTimeoutSeconds : timeout.toInt(&ok);
    if (ok && seconds >= 0) {
        SQL.SetQueryTimeout(seconds);
    } else {
        SQL.SetQueryTimeout(db::kDefaultQueryTimeoutSeconds);
        iniWarning_ = QStringLiteral("Neplatná hodnota QueryTimeout=%1 v Korvitan.ini (počet sekund, 0 = bez "
                                     "omezení); platí %2 s.")
                          .arg(timeout)
                          .arg(db::kDefaultQueryTimeoutSeconds);
    }
}

bool TfrKorvitanMainForm::CommandLineHasN() const {
    for (const QString& arg : services_.arguments)
        if (arg.compare(QLatin1String("/N"), Qt::CaseInsensitive) == 0 ||
            arg.compare(QLatin1String("-N"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TfrKorvitanMainForm::WMLogin() {
    if (closed_) return;
    if (!iniWarning_.isEmpty()) services_.message(iniWarning_, MessageType::Warning, MessageButton::OK);
    QString login, heslo;
    const bool commandLine = GetSwitchValue(QStringLiteral("L"), login, services_.arguments) &&
                             GetSwitchValue(QStringLiteral("P"), heslo, services_.arguments);
    if (!commandLine) login = services_.userName();
    for (;;) {
        if (!commandLine && !services_.loginDialog(FSQLServerName, FSQLDBName, login, heslo)) {
            CloseForm();
            return;
        }
        if (FSQLServerName.isEmpty() || FSQLDBName.isEmpty()) {
            services_.message(QStringLiteral("Nejsou zadány parametry pro přihlášení."), MessageType::Error,
                              MessageButton::OK);
            CloseForm();
            return;
        }
        QString error;
        if (SQL.OpenSQLServer(ApplicationTitle(), error, FSQLServerName, FSQLDBName, login, heslo, false)) break;
        services_.message(error, MessageType::Error, MessageButton::OK);
        if (commandLine) {
            CloseForm();
            return;
        }
        heslo.clear();  // the dialog asks for the password again
    }
    FLogin = login;
    ActionKorvitan->setEnabled(true);
    // Signed in from here on: an error in a later step (a first user without the right to create
    // the journal table, say) is shown and ends the steps, but the program stays usable.
    guarded([this] {
        LoadUserCfg();
        InitAfterLogin();
        CreateJournalTable();
        UpdateTrayHint();
        if (CommandLineHasN())
            LoadOpenTask();
        else
            ActionKorvitanExecute(ActionKorvitan);
    });
}

void TfrKorvitanMainForm::LoadUserCfg() {
    Variant fullName;
    try {
        SQL.SELECT(QStringLiteral("SELECT FullName FROM TabUserCfg WHERE LoginName=SUSER_SNAME()"), {fullName});
    } catch (const db::DatabaseError&) {  // a missing table or row: the defaults apply
    }
    FUserFullName = VarCoalesce(fullName, Variant(QString())).ToString();

    Variant kod, povolit, automaticky, onTop, prodleva, vyber, id;
    try {
        SQL.SELECT(QStringLiteral("SELECT E._KodCinnosti, E._InfoPovolit, E._InfoZobrAutomaticky, E._InfoAlwaysOnTop, "
                                  "E._VarovaniProdleva, E._VarovaniVyberZakazky, CZ.ID \r"
                                  "  FROM TabCisZam CZ \r"
                                  "    LEFT OUTER JOIN TabCisZam_Ext E ON (E.ID=CZ.ID) \r"
                                  "  WHERE CZ.LoginId=SUSER_SNAME() "),
                   {kod, povolit, automaticky, onTop, prodleva, vyber, id});
    } catch (const db::DatabaseError&) {
    }
    FKodCinnosti = VarCoalesce(kod, Variant(0)).ToInt();
    gInfoPovolit = VarCoalesce(povolit, Variant(false)).ToBool();
    gInfoZobrazAutomaticky = VarCoalesce(automaticky, Variant(false)).ToBool();
    gInfoAlwaysOnTop = VarCoalesce(onTop, Variant(false)).ToBool();
    gVarovaniProdleva = VarCoalesce(prodleva, Variant(0)).ToInt();
    gVarovaniVyberZakazky = VarCoalesce(vyber, Variant(0)).ToInt();
    IDZamestnance = VarCoalesce(id, Variant(0)).ToInt();
    if (FUserFullName.isEmpty()) FUserFullName = FLogin;
}

void TfrKorvitanMainForm::InitAfterLogin() {
    Konfigurace1->setEnabled(true);
    FInfo = std::make_unique<windows::TFInfo>(gInfoAlwaysOnTop, [this](QObject* sender) { ActionKorvitanExecute(sender); });
    FInfo->RememberPlacement(windows::PlacementKey(FSQLServerName, FSQLDBName, FLogin));
    if (gInfoPovolit) {
        Infookno1->setEnabled(true);
        if (gInfoZobrazAutomaticky) Infookno1Click();
    }
    // Both stay stopped until the task entry form starts a task.
    windows::SetReminderInterval(*TimerVarovani, gVarovaniProdleva);
    windows::SetReminderInterval(*TimerVarovaniZmena, gVarovaniVyberZakazky);

    FTypyCinnosti.clear();
    const QStringList section =
        IniFile(services_.iniPath).ReadSectionValues(QStringLiteral("TypyCinnosti_") + QString::number(FKodCinnosti));
    QStringList names;
    for (const QString& entry : section) names << entry.mid(entry.indexOf(u'=') + 1);
    QCollator collator;  // the workstation's locale: Czech puts "ch" after "h"
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), collator);
    for (const QString& name : names)
        FTypyCinnosti << QStringLiteral("%1=%2").arg(GetNameOfValue(section, name), name);
}

void TfrKorvitanMainForm::ActionKorvitanExecute(QObject* Sender) {
    if (!SQL.IsSQLOpen() || closed_) return;
    TaskEntry& entry = *services_.taskEntry;
    if (entry.isActivated()) return;  // the form is on screen: every further request waits for it
    guarded([&] {
        LoadOpenTask();
        gEditace = Sender == Editovat1;
        if (entry.IsTiming()) {  // the form exists but is hidden and timing: let it carry on
            gPauseEnable = false;
            entry.NastavUdaje(false, gEditace);
            return;
        }
        TaskEntryRequest r;
        r.sql = &SQL;
        r.userFullName = FUserFullName;
        r.typyCinnosti = &FTypyCinnosti;
        r.values = {FTask.FIDZakazka, FTask.FIDKmenZbozi, FTask.FIDOrg,   FTask.FIDStredisko,
                    FTask.FIDNO,      FTask.FTypCinnosti, FTask.FPoznamka};
        r.casZahajeni = FTask.FCasZahajeni;
        r.pauseEnable = &gPauseEnable;
        r.pauseText = &gPauseText;
        r.editace = gEditace;
        r.prerusenoAutomatem = FPrerusenoAutomatem;
        const bool accepted = entry.Go(*this, r);
        bool again = false;
        if (accepted) {
            if (r.dokonceno) {
                CloseOpenTask(true);
                gCasVarovaniZmena = TDateTime();
                LoadOpenTask();
                again = true;
            } else if (gEditace) {
                UpdateOpenTask(r.values);
            } else {
                StartTask(r.values);
            }
        }
        FPrerusenoAutomatem = r.prerusenoAutomatem;
        // After a completion the form opens at once, empty, for the next task.
        if (again) ActionKorvitanExecute(this);
    });
}

void TfrKorvitanMainForm::RefreshInfo(const windows::InfoSource* form, bool zahajeni) {
    if (FInfo) FInfo->RefreshInfo(form, zahajeni);
}

void TfrKorvitanMainForm::ShowError(const QString& text) { services_.message(text, MessageType::Error, MessageButton::OK); }

void TfrKorvitanMainForm::CreateJournalTable() { journal_->CreateJournalTable(); }

void TfrKorvitanMainForm::LoadOpenTask() {
    FTask = journal::OpenTask{};
    FTask = journal_->LoadOpenTask();
    UpdateTrayHint();
}

void TfrKorvitanMainForm::StartTask(const journal::TaskValues& v) {
    journal_->StartTask(v, FPause, gCasVarovaniZmena);
    LoadOpenTask();
}

void TfrKorvitanMainForm::UpdateOpenTask(const journal::TaskValues& v) { journal_->UpdateOpenTask(v); }

void TfrKorvitanMainForm::CloseOpenTask(bool aDokonceno) { journal_->CloseOpenTask(aDokonceno, FPause, gCasVarovaniZmena); }

void TfrKorvitanMainForm::UpdateTrayHint() {
    QString hint = QStringLiteral(">>> ") + ApplicationTitle() + QStringLiteral(" <<<\r");
    if (!SQL.IsSQLOpen()) {
        hint += kNotSignedIn;
    } else {
        hint += QStringLiteral("Uživatel: ") + FUserFullName;
        if (FTask.FIDLastAkce > 0) {
            hint += QStringLiteral("\r\rTyp činnosti: ") +
                    Trim(valueOfName(FTypyCinnosti, QString::number(FTask.FTypCinnosti))) + u'\r';
            const TDateTime now = services_.clock->Now();
            const double running = FPause.gCasPreruseni.value != 0 ? now - FPause.gCasPreruseni : 0.0;
            const double net = (now - FTask.FCasZahajeni) - (FPause.gDobaPreruseni + running);
            const qint64 seconds = static_cast<qint64>(std::trunc(net * kSecondsPerDay + 1e-6));
            hint += QStringLiteral("Čas: %1:%2:%3")
                        .arg(seconds / 3600)
                        .arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
        }
    }
    FHint = hint;
    services_.tray->SetHint(hint);
}

void TfrKorvitanMainForm::FormCloseQuery() {
    if (!SQL.IsSQLOpen() || FTask.FIDLastAkce <= 0) return;
    try {
        CloseOpenTask(false);
    } catch (const std::exception&) {  // the program must be able to end even without its server
    }
}

void TfrKorvitanMainForm::CloseForm() {
    if (closed_) return;
    closed_ = true;
    TimerCas->stop();
    TimerVarovani->stop();
    TimerVarovaniZmena->stop();
    {
        std::optional<ShutdownDeadline> deadline;
        if (services_.shutdownOverdue) deadline.emplace(services_.shutdownLimit, services_.shutdownOverdue);
        FormCloseQuery();
    }
    emit Closed();
}

void TfrKorvitanMainForm::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        services_.message(db::UserErrorText(std::current_exception(), SQL), MessageType::Error, MessageButton::OK);
    }
}

void TfrKorvitanMainForm::ShowMessage(const QString& text) {
    services_.message(text, MessageType::Plain, MessageButton::OK);
}

void TfrKorvitanMainForm::Infookno1Click() {
    if (FInfo && !FInfo->isVisible()) FInfo->show();
}

void TfrKorvitanMainForm::Konfigurace1Click() {
    guarded([this] { windows::Konfigurace1Click(*FKonfig, *this); });
}

windows::UserSettings TfrKorvitanMainForm::CurrentSettings() const {
    return {gInfoPovolit, gInfoZobrazAutomaticky, gInfoAlwaysOnTop, gVarovaniProdleva, gVarovaniVyberZakazky};
}

void TfrKorvitanMainForm::ApplySettings(const windows::UserSettings& s) {
    gInfoPovolit = s.gInfoPovolit;
    gInfoZobrazAutomaticky = s.gInfoZobrazAutomaticky;
    gInfoAlwaysOnTop = s.gInfoAlwaysOnTop;
    gVarovaniProdleva = s.gVarovaniProdleva;
    gVarovaniVyberZakazky = s.gVarovaniVyberZakazky;
}

void TfrKorvitanMainForm::TimerVarovaniTimer() {
    if (FVarovani->isVisible()) return;  // the other question is on screen: try a full interval later
    TimerVarovani->stop();
    FVarovani->Prepare(QStringLiteral("Stále rozpracováno?"), FInfo ? FInfo->InfoText() : QString());
    if (FVarovani->exec() == mrYes)
        ArmIfSet(*TimerVarovani);  // the interval may have become 0 while the question was open
    else
        ActionKorvitanExecute(this);
}

void TfrKorvitanMainForm::TimerVarovaniZmenaTimer() {
    if (FVarovani->isVisible()) return;
    TimerVarovaniZmena->stop();
    FVarovani->Prepare(QStringLiteral("Chcete uplynulou dobu evidovat na tento úkol?"),
                       FInfo ? FInfo->InfoText() : QString());
    if (FVarovani->exec() == mrYes) {
        gCasVarovaniZmena = TDateTime();
        ArmIfSet(*TimerVarovaniZmena);
    } else {
        // From now on the time belongs to whatever task the user picks next.
        gCasVarovaniZmena = services_.clock->Now();
        gPauseEnable = false;
        ActionKorvitanExecute(this);
    }
}

void TfrKorvitanMainForm::TimerCasTimer() {
    if (!SQL.IsSQLOpen()) return;  // nothing to open before the sign-in
    // The notification area offers no mouse-move event here, so this tick keeps the hint's time
    // current instead.
    UpdateTrayHint();
    // The form's own clock makes the lunch break; it runs only while the form is open, so the form
    // is opened two seconds before each edge.
    const QTime now = ToQDateTime(services_.clock->Now()).time();
    const auto atSecond = [&now](TDateTime t) {
        const QTime edge = ToQDateTime(t).time();
        return now.hour() == edge.hour() && now.minute() == edge.minute() && now.second() == edge.second();
    };
    const bool beforeBreak = atSecond(bpreruseni) && gPauseText == QStringLiteral("Přerušit");
    const bool beforeEnd =
        !beforeBreak && atSecond(epreruseni) && gPauseText == QStringLiteral("Pokračovat") && FPrerusenoAutomatem;
    if ((beforeBreak || beforeEnd) && !services_.taskEntry->IsRunning()) ActionKorvitanExecute(this);
}

}  // namespace korvitan::app

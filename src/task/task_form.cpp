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

QString Text(const Variant& v) { return varCoalesce(v, Variant(QString())).toString(); }

QFont Tahoma(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// One lookup group: "Číslo" over the narrow number edit, "Název" over the name edit.
QGroupBox* LookupGroup(QWidget* parent, const QString& title, const QString& numberCaption, QLabel*& numberLabel,
                       LookupEdit*& number, QLabel*& nameLabel, LookupEdit*& name) {
    auto* box = new QGroupBox(title, parent);
    numberLabel = new QLabel(numberCaption, box);
    nameLabel = new QLabel(QStringLiteral("Název"), box);
    number = new LookupEdit(box);
    name = new LookupEdit(box);
    number->setFixedWidth(155);
    numberLabel->setBuddy(number);
    nameLabel->setBuddy(name);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setVerticalSpacing(1);
    grid->addWidget(numberLabel, 0, 0);
    grid->addWidget(nameLabel, 0, 1);
    grid->addWidget(number, 1, 0);
    grid->addWidget(name, 1, 1);
    grid->setColumnStretch(1, 1);
    return box;
}

}  // namespace

// --- construction ------------------------------------------------------------------------------

TaskForm::TaskForm(TaskHost& host, RunningTask& running, db::SqlSession& sql, const TaskFormInputs& inputs,
                   QWidget* parent)
    : QDialog(parent), host_(host), running_(running), SQL(sql) {
    setObjectName(QStringLiteral("frKorvitanForm"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(Tahoma(11));
    createControls();
    createLookups();

    // FormCreate
    setWindowTitle(applicationTitle());
    TimerCas->start();

    setMinimumSize(550, 710);
    resize(550, 710);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    updateStartEnabled();

    connect(&running_, &RunningTask::changed, this, &TaskForm::showProgress);
    load(inputs);
}

TaskForm::~TaskForm() = default;

void TaskForm::createControls() {
    ListBoxZaznamy = new RecentTaskList(this);
    ListBoxZaznamy->setObjectName(QStringLiteral("ListBoxZaznamy"));
    ListBoxZaznamy->setFixedHeight(89);
    connect(ListBoxZaznamy, &QListWidget::itemDoubleClicked, this,
            [this] { guarded([this] { takeRecentTask(); }); });

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));

    Label3 = new QLabel(QStringLiteral("Zahájení úkolu"), Panel1);
    Label3->setFont(Tahoma(16, true));
    Label11 = new QLabel(QStringLiteral("Aktuální čas:"), Panel1);
    Label11->setFont(Tahoma(13));
    LabelCas = new QLabel(QStringLiteral("..."), Panel1);
    LabelCas->setObjectName(QStringLiteral("LabelCas"));
    LabelCas->setFont(Tahoma(13));

    QLabel *label1, *label2, *label4, *label5, *label6, *label7, *label9, *label10, *label12, *label13;
    GroupBox6 = LookupGroup(Panel1, QStringLiteral("Projekt"), QStringLiteral("Číslo"), label12,
                            ComboEditHEPro_Cislo, label13, ComboEditHEPro_nazev);
    GroupBox1 = LookupGroup(Panel1, QStringLiteral("Zakázka"), QStringLiteral("Číslo"), label1,
                            ComboEditHEZakazka_Cislo, label2, ComboEditHEZakazka_Nazev);
    GroupBox2 = LookupGroup(Panel1, QStringLiteral("Dílec"), QStringLiteral("Reg. číslo"), label4,
                            ComboEditHEDilec_RegCis, label5, ComboEditHEDilec_Nazev);
    GroupBox3 = LookupGroup(Panel1, QStringLiteral("Organizace"), QStringLiteral("Číslo"), label6,
                            ComboEditHEOrg_Cislo, label7, ComboEditHEOrg_Nazev);
    GroupBox5 = LookupGroup(Panel1, QStringLiteral("Středisko"), QStringLiteral("Číslo"), label9,
                            ComboEditHEStredisko_Cislo, label10, ComboEditHEStredisko_Nazev);
    const std::pair<LookupEdit*, const char*> names[] = {
        {ComboEditHEPro_Cislo, "ComboEditHEPro_Cislo"},
        {ComboEditHEPro_nazev, "ComboEditHEPro_nazev"},
        {ComboEditHEZakazka_Cislo, "ComboEditHEZakazka_Cislo"},
        {ComboEditHEZakazka_Nazev, "ComboEditHEZakazka_Nazev"},
        {ComboEditHEDilec_RegCis, "ComboEditHEDilec_RegCis"},
        {ComboEditHEDilec_Nazev, "ComboEditHEDilec_Nazev"},
        {ComboEditHEOrg_Cislo, "ComboEditHEOrg_Cislo"},
        {ComboEditHEOrg_Nazev, "ComboEditHEOrg_Nazev"},
        {ComboEditHEStredisko_Cislo, "ComboEditHEStredisko_Cislo"},
        {ComboEditHEStredisko_Nazev, "ComboEditHEStredisko_Nazev"},
    };
    for (const auto& [edit, name] : names) {
        edit->setObjectName(QLatin1String(name));
        connect(edit, &QLineEdit::textChanged, this, &TaskForm::updateStartEnabled);
    }

    Label14 = new QLabel(QStringLiteral("Poznámka"), Panel1);
    MemoPoznamka = new QPlainTextEdit(Panel1);
    MemoPoznamka->setObjectName(QStringLiteral("MemoPoznamka"));
    MemoPoznamka->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoPoznamka->setTabChangesFocus(true);
    Label14->setBuddy(MemoPoznamka);
    connect(MemoPoznamka, &QPlainTextEdit::textChanged, this, &TaskForm::updateStartEnabled);

    GroupBox4 = new QGroupBox(QStringLiteral("Stopky"), Panel1);
    LabelStopky = new QLabel(QStringLiteral("0 : 00 : 00"), GroupBox4);
    LabelStopky->setObjectName(QStringLiteral("LabelStopky"));
    LabelStopky->setFont(Tahoma(16, true));
    LabelStopky->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    (new QVBoxLayout(GroupBox4))->addWidget(LabelStopky);

    Label8 = new QLabel(QStringLiteral("&Typ činnosti"), Panel1);
    ComboBoxTypCinnosti = new QComboBox(Panel1);
    ComboBoxTypCinnosti->setObjectName(QStringLiteral("ComboBoxTypCinnosti"));
    ComboBoxTypCinnosti->setEditable(true);
    ComboBoxTypCinnosti->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxTypCinnosti->setCompleter(nullptr);  // completing is the exit handler's job
    ComboBoxTypCinnosti->setMaxVisibleItems(20);
    ComboBoxTypCinnosti->installEventFilter(this);
    Label8->setBuddy(ComboBoxTypCinnosti);
    connect(ComboBoxTypCinnosti, &QComboBox::currentIndexChanged, this, &TaskForm::updateStartEnabled);
    connect(ComboBoxTypCinnosti, &QComboBox::editTextChanged, this, &TaskForm::updateStartEnabled);

    auto* panel = new QGridLayout(Panel1);
    panel->setContentsMargins(8, 6, 8, 6);
    auto* heading = new QHBoxLayout;
    heading->addWidget(Label3);
    heading->addStretch();
    heading->addWidget(Label11);
    heading->addWidget(LabelCas);
    panel->addLayout(heading, 0, 0, 1, 2);
    int row = 1;
    for (QGroupBox* box : {GroupBox6, GroupBox1, GroupBox2, GroupBox3, GroupBox5}) panel->addWidget(box, row++, 0, 1, 2);
    panel->addWidget(Label14, row++, 0, 1, 2);
    panel->addWidget(MemoPoznamka, row, 0, 1, 2);
    panel->setRowStretch(row++, 1);
    auto* activity = new QVBoxLayout;
    activity->addStretch();
    activity->addWidget(Label8);
    activity->addWidget(ComboBoxTypCinnosti);
    panel->addWidget(GroupBox4, row, 0);
    panel->addLayout(activity, row, 1);
    panel->setColumnStretch(1, 1);
    GroupBox4->setMinimumWidth(160);

    ActionZahajit = new QAction(QStringLiteral("Zahájit"), this);
    ActionZahajit->setObjectName(QStringLiteral("ActionZahajit"));
    ActionDokonceno = new QAction(QStringLiteral("Dokončeno"), this);
    ActionDokonceno->setObjectName(QStringLiteral("ActionDokonceno"));

    ButtonDokonceno = new QPushButton(ActionDokonceno->text(), this);
    ButtonDokonceno->setObjectName(QStringLiteral("ButtonDokonceno"));
    ButtonDokonceno->setAutoDefault(false);
    ButtonOk = new QPushButton(ActionZahajit->text(), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    B_Pause = new QPushButton(pauseCaption(Progress::Running), this);
    B_Pause->setObjectName(QStringLiteral("B_Pause"));
    B_Pause->setEnabled(false);
    B_Pause->setAutoDefault(false);
    ButtonStorno = new QPushButton(QStringLiteral("Zpět"), this);
    ButtonStorno->setObjectName(QStringLiteral("ButtonStorno"));
    ButtonStorno->setAutoDefault(false);
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        if (ActionZahajit->isEnabled()) guarded([this] { startOrSave(); });
    });
    connect(ButtonDokonceno, &QPushButton::clicked, this, [this] {
        if (ActionDokonceno->isEnabled()) guarded([this] { completeTask(); });
    });
    connect(B_Pause, &QPushButton::clicked, this, [this] { guarded([this] { togglePause(); }); });
    connect(ButtonStorno, &QPushButton::clicked, this, &TaskForm::reject);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel0->setMinimumWidth(50);
    StatusPanel1->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 4);
    buttons->addWidget(ButtonDokonceno);
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(B_Pause);
    buttons->addWidget(ButtonStorno);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(ListBoxZaznamy);
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    // The project group comes first on screen but after the other groups in the tab order.
    QWidget* order[] = {ListBoxZaznamy,
                        ComboEditHEZakazka_Cislo,
                        ComboEditHEZakazka_Nazev,
                        ComboEditHEDilec_RegCis,
                        ComboEditHEDilec_Nazev,
                        ComboEditHEOrg_Cislo,
                        ComboEditHEOrg_Nazev,
                        ComboEditHEStredisko_Cislo,
                        ComboEditHEStredisko_Nazev,
                        ComboEditHEPro_Cislo,
                        ComboEditHEPro_nazev,
                        MemoPoznamka,
                        ComboBoxTypCinnosti,
                        ButtonOk,
                        B_Pause,
                        ButtonStorno,
                        ButtonDokonceno};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    TimerStopky = new QTimer(this);
    TimerStopky->setObjectName(QStringLiteral("TimerStopky"));
    TimerStopky->setInterval(1000);
    connect(TimerStopky, &QTimer::timeout, this, [this] { guarded([this] { tickStopwatch(); }); });
    TimerCas = new QTimer(this);
    TimerCas->setObjectName(QStringLiteral("TimerCas"));
    TimerCas->setInterval(500);
    connect(TimerCas, &QTimer::timeout, this, [this] { guarded([this] { tickClock(); }); });
}

void TaskForm::createLookups() {
    // With a project chosen, orders are listed and resolved among its children only.
    const auto projectChildren = [this] {
        return idPro_ > 0 ? QStringLiteral(" AND NadrizenaZak=(select CisloZakazky from TabZakazka where ID=%1)")
                                .arg(idPro_)
                          : QString();
    };
    const QString orderJoin =
        QStringLiteral("FROM TabZakazka Z LEFT OUTER JOIN TabCisOrg CO ON (CO.CisloOrg=Z.Prijemce) ");
    const QString openOrders = QStringLiteral("Z.JeProjekt=0 AND Z.Ukonceno=0");
    const QString openOrdersUnqualified = QStringLiteral("JeProjekt=0 AND Ukonceno=0");
    const QString parts = QStringLiteral("Dilec=1 AND Blokovano=0");
    const QString partsByNumber = QStringLiteral("SELECT ID, SkupZbo, RegCis, Nazev1 FROM TabKmenZbozi");
    const QString partsByName = QStringLiteral("SELECT ID, Nazev1, SkupZbo, RegCis FROM TabKmenZbozi");
    const QString activeOrgs = QStringLiteral("Stav=0");
    // The dialog offers the centres flagged for booking; typed text resolves against all of them.
    const QString centres = QStringLiteral("SELECT ID, Cislo, Nazev FROM TabStrom");
    const QString bookable = QStringLiteral("ID in (select ID from TabStrom_ext where _promorvadel=1)");
    const QString projects = QStringLiteral("SELECT Z.ID, Z.CisloZakazky, Z.Nazev\r  FROM TabZakazka Z");
    const QString isProject = QStringLiteral("Z.JeProjekt=1");
    const Column id{QString(), 0};
    const QList<Column> numberAndName = {id, {QStringLiteral("Číslo"), 11}, {QStringLiteral("Název"), 50}};
    const QList<Column> nameAndNumber = {id, {QStringLiteral("Název"), 50}, {QStringLiteral("Číslo"), 11}};

    struct Declaration {
        std::unique_ptr<LookupPair>& pair;
        qint32& id;
        LookupEdit* number;
        LookupEdit* name;
        LookupEditSpec numberSpec, nameSpec;
        std::function<void()> chosen;
        std::function<QString()> narrowing = {};
    };
    const Declaration lookups[] = {
        {.pair = zakazka_,
         .id = idZakazka_,
         .number = ComboEditHEZakazka_Cislo,
         .name = ComboEditHEZakazka_Nazev,
         .numberSpec = {.list = {.select = QStringLiteral("SELECT Z.ID, Z.CisloZakazky, Z.Nazev, CO.Firma ") +
                                           orderJoin,
                                 .where = openOrders,
                                 .column = QStringLiteral("CisloZakazky"),
                                 .columns = {id,
                                             {QStringLiteral("Číslo"), 20},
                                             {QStringLiteral("Název"), 50},
                                             {QStringLiteral("Příjemce"), 50}}},
                        .resolve = {.select = QStringLiteral("SELECT ID FROM TabZakazka"),
                                    .where = openOrdersUnqualified,
                                    .column = QStringLiteral("CisloZakazky")},
                        .formOwnsDialog = true},
         // Both joined tables have a Nazev: the order's is meant.
         .nameSpec = {.list = {.select = QStringLiteral("SELECT Z.ID, Z.Nazev, Z.CisloZakazky, CO.Firma ") +
                                         orderJoin,
                               .where = openOrders,
                               .column = QStringLiteral("Z.Nazev"),
                               .columns = {id,
                                           {QStringLiteral("Název"), 50},
                                           {QStringLiteral("Číslo"), 20},
                                           {QStringLiteral("Příjemce"), 50}}},
                      .resolve = {.select = QStringLiteral("SELECT ID FROM TabZakazka "),
                                  .where = openOrdersUnqualified,
                                  .column = QStringLiteral("Nazev")}},
         .chosen = [this] { refillZakazka(); },
         .narrowing = projectChildren},
        {.pair = dilec_,
         .id = idKmenZbozi_,
         .number = ComboEditHEDilec_RegCis,
         .name = ComboEditHEDilec_Nazev,
         .numberSpec = {.list = {.select = partsByNumber,
                                 .where = parts,
                                 .column = QStringLiteral("RegCis"),
                                 .columns = {id,
                                             {QStringLiteral("SZ"), 10},
                                             {QStringLiteral("Reg. číslo"), 30},
                                             {QStringLiteral("Název"), 60}}},
                        .resolve = {.select = QStringLiteral("SELECT ID FROM TabKmenZbozi"),
                                    .where = parts,
                                    .column = QStringLiteral("RegCis")}},
         .nameSpec = {.list = {.select = partsByName,
                               .where = parts,
                               .column = QStringLiteral("Nazev1"),
                               .columns = {id,
                                           {QStringLiteral("Název"), 60},
                                           {QStringLiteral("SZ"), 10},
                                           {QStringLiteral("Reg. číslo"), 30}}},
                      .resolve = {.select = QStringLiteral("SELECT ID FROM TabKmenZbozi"),
                                  .where = parts,
                                  .column = QStringLiteral("Nazev1")}},
         .chosen = [this] { refillDilec(); }},
        {.pair = org_,
         .id = idOrg_,
         .number = ComboEditHEOrg_Cislo,
         .name = ComboEditHEOrg_Nazev,
         .numberSpec = {.list = {.select = QStringLiteral("SELECT ID, CisloOrg, Firma FROM TabCisOrg"),
                                 .where = activeOrgs,
                                 .column = QStringLiteral("CisloOrg"),
                                 .columns = numberAndName},
                        .resolve = {.select = QStringLiteral("SELECT ID FROM TabCisOrg"),
                                    .where = activeOrgs,
                                    .column = QStringLiteral("CisloOrg")}},
         .nameSpec = {.list = {.select = QStringLiteral("SELECT ID, Firma, CisloOrg FROM TabCisOrg"),
                               .where = activeOrgs,
                               .column = QStringLiteral("Firma"),
                               .columns = nameAndNumber},
                      .resolve = {.select = QStringLiteral("SELECT ID FROM TabCisOrg"),
                                  .where = activeOrgs,
                                  .column = QStringLiteral("Firma")}},
         .chosen = [this] { refillOrg(); }},
        {.pair = stredisko_,
         .id = idStredisko_,
         .number = ComboEditHEStredisko_Cislo,
         .name = ComboEditHEStredisko_Nazev,
         .numberSpec = {.list = {.select = centres,
                                 .where = bookable,
                                 .column = QStringLiteral("Cislo"),
                                 .columns = numberAndName},
                        .resolve = {.select = QStringLiteral("SELECT ID FROM TabStrom"),
                                    .column = QStringLiteral("Cislo")}},
         .nameSpec = {.list = {.select = centres,
                               .where = bookable,
                               .column = QStringLiteral("Nazev"),
                               .columns = numberAndName},
                      .resolve = {.select = QStringLiteral("SELECT ID FROM TabStrom"),
                                  .column = QStringLiteral("Nazev")}},
         .chosen = [this] { refillStredisko(); }},
        {.pair = pro_,
         .id = idPro_,
         .number = ComboEditHEPro_Cislo,
         .name = ComboEditHEPro_nazev,
         .numberSpec = {.list = {.select = projects,
                                 .where = isProject,
                                 .column = QStringLiteral("CisloZakazky"),
                                 .columns = numberAndName},
                        .resolve = {.select = QStringLiteral("SELECT ID FROM TabZakazka"),
                                    .column = QStringLiteral("CisloZakazky")}},
         .nameSpec = {.list = {.select = projects,
                               .where = isProject,
                               .column = QStringLiteral("Nazev"),
                               .columns = numberAndName},
                      .resolve = {.select = QStringLiteral("SELECT ID FROM TabZakazka"),
                                  .column = QStringLiteral("Nazev")}},
         .chosen =
             [this] {
                 // The order must now be chosen among the project's children.
                 refillPro();
                 zakazka_->show(QString(), QString());
                 idZakazka_ = 0;
             }},
    };
    for (const Declaration& d : lookups) {
        const auto refill = [this, chosen = d.chosen] {
            chosen();
            updateStartEnabled();
        };
        const auto guard = [this](const std::function<void()>& handler) { guarded(handler); };
        d.pair = std::make_unique<LookupPair>(SQL, d.id, d.number, d.name, d.numberSpec, d.nameSpec, this,
                                              LookupPair::Hooks{refill, guard, d.narrowing});
    }
}

// --- loading -----------------------------------------------------------------------------------

void TaskForm::load(const TaskFormInputs& inputs) {
    StatusPanel0->setText(getVersionText());
    StatusPanel1->setText(QStringLiteral("Uživatel: ") + inputs.userFullName);
    typyCinnosti_ = inputs.typyCinnosti;
    ComboBoxTypCinnosti->addItems(typyCinnosti_.names());
    loadValues(running_.openTask().booking, running_.openTask().casZahajeni, false);
    B_Pause->setEnabled(running_.pauseAllowed());
    showProgress();
    setEditMode(inputs.editace);
    ListBoxZaznamy->loadRecentTasks(SQL, typyCinnosti_);
}

void TaskForm::setPauseAndEditMode(bool editace) {
    B_Pause->setEnabled(running_.pauseAllowed());
    setEditMode(editace);
}

bool TaskForm::isTiming() const { return TimerStopky->isActive(); }

journal::Booking TaskForm::booking() const {
    return {idZakazka_, idKmenZbozi_, idOrg_, idStredisko_, idPro_, typCinnosti(), MemoPoznamka->toPlainText()};
}

void TaskForm::setEditMode(bool editace) {
    editace_ = editace;
    ButtonOk->setText(QStringLiteral("Zahájit"));
    if (editace) {
        B_Pause->setEnabled(false);
        ButtonOk->setText(QStringLiteral("Uložit"));
    }
}

void TaskForm::loadValues(const journal::Booking& booking, DateTime casZahajeni, bool keepBaseline) {
    idZakazka_ = booking.idZakazka;
    idKmenZbozi_ = booking.idKmenZbozi;
    idOrg_ = booking.idOrg;
    idStredisko_ = booking.idStredisko;
    idPro_ = booking.idProjekt;
    MemoPoznamka->setPlainText(booking.poznamka);
    casZahajeni_ = casZahajeni;
    if (casZahajeni_.value != 0) {
        TimerStopky->start();
        tickStopwatch();
    } else {
        TimerStopky->stop();
    }

    const QString name = typyCinnosti_.name(booking.typCinnosti);
    int idx = name.isEmpty() ? -1 : ComboBoxTypCinnosti->findText(name, Qt::MatchFixedString);
    if (!keepBaseline) {
        // The baseline is what the form shows: an activity the list lacks counts as none.
        baseline_ = {idZakazka_, idKmenZbozi_, idOrg_, idStredisko_, idPro_, activityCode(idx),
                     MemoPoznamka->toPlainText()};
    }
    if (idx == -1 && ComboBoxTypCinnosti->count() > 0) idx = 0;
    ComboBoxTypCinnosti->setCurrentIndex(idx);
    if (idx >= 0) ComboBoxTypCinnosti->setEditText(ComboBoxTypCinnosti->itemText(idx));

    // A loaded task is shown as it was booked: its organisation may differ from the order's
    // receiver, and its order stays when the project is refilled.
    refillZakazka(false);
    refillDilec();
    refillOrg();
    refillStredisko();
    refillPro();
    updateStartEnabled();
}

int TaskForm::typCinnostiItemIndex() const {
    const int idx = ComboBoxTypCinnosti->currentIndex();
    return idx >= 0 && ComboBoxTypCinnosti->currentText() == ComboBoxTypCinnosti->itemText(idx) ? idx : -1;
}

qint32 TaskForm::typCinnosti() const { return activityCode(typCinnostiItemIndex()); }

qint32 TaskForm::activityCode(int idx) const {
    return idx < 0 ? -1 : typyCinnosti_.code(ComboBoxTypCinnosti->itemText(idx));
}

// --- refills -----------------------------------------------------------------------------------

void TaskForm::refillZakazka(bool takeReceiver) {
    Variant cislo, nazev, org;
    SQL.selectFirstRow(QStringLiteral("SELECT Z.CisloZakazky, Z.Nazev, CO.ID   FROM TabZakazka Z     LEFT OUTER JOIN "
                              "TabCisOrg CO ON (CO.CisloOrg=Z.Prijemce)   WHERE Z.ID=%1 AND Z.JeProjekt=0")
                   .arg(idZakazka_),
               {cislo, nazev, org});
    zakazka_->show(Text(cislo), Text(nazev));
    // Choosing an order also chooses its receiving organisation.
    const qint64 idOrg = varCoalesce(org, Variant(0)).toInt64();
    if (takeReceiver && idOrg > 0) {
        idOrg_ = static_cast<qint32>(idOrg);
        refillOrg();
    }
}

void TaskForm::refillDilec() {
    showRow(*dilec_, QStringLiteral("SELECT RegCis, Nazev1 FROM TabKmenZbozi WHERE ID=%1").arg(idKmenZbozi_));
}

void TaskForm::refillOrg() {
    showRow(*org_, QStringLiteral("SELECT CisloOrg, Firma FROM TabCisOrg WHERE ID=%1").arg(idOrg_));
}

void TaskForm::refillStredisko() {
    showRow(*stredisko_, QStringLiteral("SELECT Cislo, Nazev FROM TabStrom WHERE ID=%1").arg(idStredisko_));
}

void TaskForm::refillPro() {
    showRow(*pro_, QStringLiteral("SELECT CisloZakazky, Nazev FROM TabZakazka WHERE ID=%1").arg(idPro_));
}

void TaskForm::showRow(LookupPair& pair, const QString& statement) {
    Variant number, name;
    SQL.selectFirstRow(statement, {number, name});
    pair.show(Text(number), Text(name));
}

// --- actions -----------------------------------------------------------------------------------

void TaskForm::updateStartEnabled() {
    if (ActionZahajit == nullptr || ButtonOk == nullptr) return;  // still being built
    const bool unchanged = booking() == baseline_;
    ActionZahajit->setEnabled(!(casZahajeni_.value != 0 && unchanged));
    // ActionDokoncenoUpdate: completing is offered exactly when starting is not.
    ActionDokonceno->setEnabled(!ActionZahajit->isEnabled());
    ButtonOk->setEnabled(ActionZahajit->isEnabled());
    ButtonDokonceno->setEnabled(ActionDokonceno->isEnabled());
}

bool TaskForm::focusOk() {
    handlerFailed_ = false;
    ButtonOk->setFocus(Qt::OtherFocusReason);
    return !handlerFailed_;
}

void TaskForm::startOrSave() {
    if (!focusOk()) return;
    if (typCinnosti() < 0) {
        createMessageDlgCZ(QStringLiteral("Není zadán typ činnosti."), MessageType::Plain, MessageButton::OK, this)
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
    const journal::TaskSummary shown = summary();
    host_.refreshInfo(&shown, true);
    if (!focusOk()) return;
    outcome_ = editace_ ? TaskOutcome::Saved : TaskOutcome::Started;
    accept();
}

void TaskForm::completeTask() {
    if (messageDlgCZ(QStringLiteral("Označit aktuální úkol za dokončený ?"), MessageType::Confirmation,
                     MessageButton::Yes | MessageButton::No | MessageButton::Cancel, this) != MessageButton::Yes)
        return;
    running_.reminderTimer().stop();
    running_.questionTimer().stop();
    host_.setEditActionEnabled(false);
    running_.setPauseAllowed(false);
    running_.setProgress(Progress::Running);
    host_.refreshInfo(nullptr, false);
    outcome_ = TaskOutcome::Completed;
    accept();
}

void TaskForm::showProgress() { B_Pause->setText(pauseCaption(running_.progress())); }

void TaskForm::togglePause() {
    running_.togglePause();
    const journal::TaskSummary shown = summary();
    host_.refreshInfo(&shown, false);
}

void TaskForm::tickStopwatch() {
    LabelStopky->setText(stopwatchText(running_.netElapsed(running_.clock().now())));
}

void TaskForm::tickClock() {
    const DateTime now = running_.clock().now();
    LabelCas->setText(timeOfDayText(now));
    if (!running_.followLunchBreak(now)) return;
    const journal::TaskSummary shown = summary();
    host_.refreshInfo(&shown, false);
}

void TaskForm::checkTypCinnosti() {
    if (typCinnostiItemIndex() >= 0) return;
    const QString typed = trim(ComboBoxTypCinnosti->currentText()).toUpper();
    if (typed.isEmpty()) return;
    for (int i = 0; i < ComboBoxTypCinnosti->count(); ++i) {
        if (ComboBoxTypCinnosti->itemText(i).toUpper().contains(typed)) {
            ComboBoxTypCinnosti->setCurrentIndex(i);
            ComboBoxTypCinnosti->setEditText(ComboBoxTypCinnosti->itemText(i));
            return;
        }
    }
    ComboBoxTypCinnosti->setCurrentIndex(-1);
    ComboBoxTypCinnosti->setEditText(QString());
}

void TaskForm::takeRecentTask() {
    const RecentTask* selected = ListBoxZaznamy->selected();
    if (selected == nullptr) return;
    const RecentTask e = *selected;
    // A task without an organisation has no number to look up (its 0 would open an empty dialog):
    // the organisation is then the order's receiver when the order brings one, else empty.
    if (e.cisloOrg == 0) ComboEditHEOrg_Cislo->setText(QString());
    // The project first: choosing it empties the order, which is then looked up among its children.
    ComboEditHEPro_Cislo->setText(e.projekt.number);
    pro_->exit(ComboEditHEPro_Cislo);
    ComboEditHEZakazka_Cislo->setText(e.zakazka.number);
    zakazka_->exit(ComboEditHEZakazka_Cislo);
    // The part by its identifier, not by its text.
    ComboEditHEDilec_RegCis->setText(e.dilec.number);
    idKmenZbozi_ = e.idDilec;
    refillDilec();
    if (e.cisloOrg != 0) {
        ComboEditHEOrg_Cislo->setText(QString::number(e.cisloOrg));
        org_->exit(ComboEditHEOrg_Cislo);
    }
    ComboEditHEStredisko_Cislo->setText(e.stredisko.number);
    stredisko_->exit(ComboEditHEStredisko_Cislo);
    MemoPoznamka->setPlainText(e.poznamka);
    if (e.typCinnosti != -1) {
        const QString name = typyCinnosti_.name(e.typCinnosti);
        const int idx = name.isEmpty() ? -1 : ComboBoxTypCinnosti->findText(name, Qt::MatchFixedString);
        ComboBoxTypCinnosti->setCurrentIndex(idx);
        ComboBoxTypCinnosti->setEditText(idx >= 0 ? ComboBoxTypCinnosti->itemText(idx) : QString());
    }
    updateStartEnabled();
}

// --- toolkit glue ------------------------------------------------------------------------------

void TaskForm::reject() {
    outcome_ = TaskOutcome::Cancelled;
    QDialog::reject();
}

bool TaskForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ComboBoxTypCinnosti && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that leaves with the whole window, or to the drop-down, is no exit.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guarded([this] { checkTypCinnosti(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TaskForm::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        handlerFailed_ = true;
        host_.showError(db::userErrorText(std::current_exception(), SQL));
    }
}

// --- what the info window reads ----------------------------------------------------------------

journal::TaskSummary TaskForm::summary() const {
    return {
        .userLine = StatusPanel1->text(),
        .typCinnosti = ComboBoxTypCinnosti->currentText(),
        .organizace = {ComboEditHEOrg_Cislo->text(), ComboEditHEOrg_Nazev->text()},
        .dilec = {ComboEditHEDilec_RegCis->text(), ComboEditHEDilec_Nazev->text()},
        .zakazka = {ComboEditHEZakazka_Cislo->text(), ComboEditHEZakazka_Nazev->text()},
        .stredisko = {ComboEditHEStredisko_Cislo->text(), ComboEditHEStredisko_Nazev->text()},
        .projekt = {ComboEditHEPro_Cislo->text(), ComboEditHEPro_nazev->text()},
        .poznamka = MemoPoznamka->toPlainText(),
        .interrupted = running_.isInterrupted(),
    };
}

}  // namespace korvitan::task

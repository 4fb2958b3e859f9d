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

using lookup::TComboEditHE;

namespace {

TfrKorvitanForm* frKorvitanForm = nullptr;

QString Text(const Variant& v) { return VarCoalesce(v, Variant(QString())).ToString(); }

QFont Tahoma(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// One lookup group: "Číslo" over the narrow number edit, "Název" over the name edit.
QGroupBox* LookupGroup(QWidget* parent, const QString& title, const QString& numberCaption, QLabel*& numberLabel,
                       TComboEditHE*& number, QLabel*& nameLabel, TComboEditHE*& name) {
    auto* box = new QGroupBox(title, parent);
    numberLabel = new QLabel(numberCaption, box);
    nameLabel = new QLabel(QStringLiteral("Název"), box);
    number = new TComboEditHE(box);
    name = new TComboEditHE(box);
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

// --- class functions ---------------------------------------------------------------------------

TfrKorvitanForm* TfrKorvitanForm::Instance() { return frKorvitanForm; }

bool TfrKorvitanForm::isActivated() { return frKorvitanForm != nullptr && frKorvitanForm->isVisible(); }

bool TfrKorvitanForm::IsTiming() { return frKorvitanForm != nullptr && frKorvitanForm->TimerStopky->isActive(); }

bool TfrKorvitanForm::IsRunning() {
    if (frKorvitanForm == nullptr) return false;
    ZobrazeniFormu(frKorvitanForm);
    return true;
}

void TfrKorvitanForm::NastavUdaje(bool pauseEnable, bool aEditace) {
    if (frKorvitanForm == nullptr) return;
    frKorvitanForm->B_Pause->setEnabled(pauseEnable);
    frKorvitanForm->NastavEditace(aEditace);
}

void TfrKorvitanForm::ZobrazeniFormu(QWidget* handle) {
    if (handle == nullptr) return;
    QWidget* window = handle->window();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void TfrKorvitanForm::ZavriForm() {
    if (frKorvitanForm != nullptr) frKorvitanForm->reject();
}

bool TfrKorvitanForm::Go(TaskHost& host, db::TSQL& aSQL, const QString& aUserFullName,
                         const QStringList& aTypyCinnosti, qint32& aIDZakazka, qint32& aIDKmenZbozi, qint32& aIDOrg,
                         qint32& aIDStredisko, qint32& aIDNO, qint32& aTypCinnosti, QString& aPoznamka,
                         TDateTime aCasZahajeni, bool& aPauseEnable, QString& aPauseText, bool aEditace,
                         bool& aPrerusenoAutomatem, bool& aDokonceno) {
    if (frKorvitanForm != nullptr) throw std::logic_error("the task entry form is open already");
    const auto form = std::make_unique<TfrKorvitanForm>(host, aSQL);
    frKorvitanForm = form.get();
    const auto forget = qScopeGuard([] { frKorvitanForm = nullptr; });

    form->Prepare(aUserFullName, aTypyCinnosti, aIDZakazka, aIDKmenZbozi, aIDOrg, aIDStredisko, aIDNO, aTypCinnosti,
                  aPoznamka, aCasZahajeni, aPauseEnable, aPauseText, aEditace, aPrerusenoAutomatem);
    const int r = form->exec();

    aDokonceno = form->FDokonceno;
    aPrerusenoAutomatem = form->FPrerusenoAutomatem();
    aPauseEnable = form->gPauseEnable;
    aPauseText = form->gPauseText();
    if (r == mrOk && !form->FDokonceno) {
        aIDZakazka = form->FIDZakazka;
        aIDKmenZbozi = form->FIDKmenZbozi;
        aIDOrg = form->FIDOrg;
        aIDStredisko = form->FIDStredisko;
        aIDNO = form->FIDPro;
        aPoznamka = form->MemoPoznamka->toPlainText();
        aTypCinnosti = form->GetTypCinnosti();
    }
    return r == mrOk;
}

// --- construction ------------------------------------------------------------------------------

TfrKorvitanForm::TfrKorvitanForm(TaskHost& host, db::TSQL& aSQL, QWidget* parent)
    : QDialog(parent), host_(host), SQL(aSQL), pause_(host) {
    setObjectName(QStringLiteral("frKorvitanForm"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(Tahoma(11));
    CreateControls();
    CreateLookups();

    // FormCreate
    setWindowTitle(ApplicationTitle());
    TimerCas->start();

    setMinimumSize(550, 710);
    resize(550, 710);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ActionZahajitUpdate();
}

TfrKorvitanForm::~TfrKorvitanForm() {
    // The edits' handlers point into the pairs, which go first.
    for (TComboEditHE* edit : findChildren<TComboEditHE*>()) {
        edit->OnChange = nullptr;
        edit->OnButtonClick = nullptr;
        edit->OnExit = nullptr;
    }
}

void TfrKorvitanForm::CreateControls() {
    ListBoxZaznamy = new TZaznamyListBox(this);
    ListBoxZaznamy->setObjectName(QStringLiteral("ListBoxZaznamy"));
    ListBoxZaznamy->setFixedHeight(89);
    connect(ListBoxZaznamy, &QListWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { ListBoxZaznamyDblClick(); }); });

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
    const std::pair<TComboEditHE*, const char*> names[] = {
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
        connect(edit, &QLineEdit::textChanged, this, &TfrKorvitanForm::ActionZahajitUpdate);
    }

    Label14 = new QLabel(QStringLiteral("Poznámka"), Panel1);
    MemoPoznamka = new QPlainTextEdit(Panel1);
    MemoPoznamka->setObjectName(QStringLiteral("MemoPoznamka"));
    MemoPoznamka->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoPoznamka->setTabChangesFocus(true);
    Label14->setBuddy(MemoPoznamka);
    connect(MemoPoznamka, &QPlainTextEdit::textChanged, this, &TfrKorvitanForm::ActionZahajitUpdate);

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
    connect(ComboBoxTypCinnosti, &QComboBox::currentIndexChanged, this, &TfrKorvitanForm::ActionZahajitUpdate);
    connect(ComboBoxTypCinnosti, &QComboBox::editTextChanged, this, &TfrKorvitanForm::ActionZahajitUpdate);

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
    B_Pause = new QPushButton(kPrerusit, this);
    B_Pause->setObjectName(QStringLiteral("B_Pause"));
    B_Pause->setEnabled(false);
    B_Pause->setAutoDefault(false);
    ButtonStorno = new QPushButton(QStringLiteral("Zpět"), this);
    ButtonStorno->setObjectName(QStringLiteral("ButtonStorno"));
    ButtonStorno->setAutoDefault(false);
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        if (ActionZahajit->isEnabled()) Guarded([this] { ActionZahajitExecute(); });
    });
    connect(ButtonDokonceno, &QPushButton::clicked, this, [this] {
        if (ActionDokonceno->isEnabled()) Guarded([this] { ActionDokoncenoExecute(); });
    });
    connect(B_Pause, &QPushButton::clicked, this, [this] { Guarded([this] { B_PauseClick(); }); });
    connect(ButtonStorno, &QPushButton::clicked, this, &TfrKorvitanForm::reject);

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
    connect(TimerStopky, &QTimer::timeout, this, [this] { Guarded([this] { TimerStopkyTimer(); }); });
    TimerCas = new QTimer(this);
    TimerCas->setObjectName(QStringLiteral("TimerCas"));
    TimerCas->setInterval(500);
    connect(TimerCas, &QTimer::timeout, this, [this] { Guarded([this] { TimerCasTimer(); }); });
}

void TfrKorvitanForm::CreateLookups() {
    const auto hooks = [this](std::function<void()> chosen) {
        return LookupPair::Hooks{[this, chosen = std::move(chosen)] {
                                     chosen();
                                     ActionZahajitUpdate();
                                 },
                                 [this](const std::function<void()>& handler) { Guarded(handler); }};
    };
    const auto fixed = [](const QString& text) { return [text] { return text; }; };
    // With a project chosen, orders are listed and resolved among its children only.
    const auto children = [this] {
        return FIDPro > 0 ? QStringLiteral(" AND NadrizenaZak=(select CisloZakazky from TabZakazka where ID=%1)")
                                .arg(FIDPro)
                          : QString();
    };
    const auto openOrders = [children] { return QStringLiteral("Z.JeProjekt=0 AND Z.Ukonceno=0") + children(); };
    const auto openOrdersExit = [children] { return QStringLiteral("JeProjekt=0 AND Ukonceno=0") + children(); };
    const QString orderJoin =
        QStringLiteral("FROM TabZakazka Z LEFT OUTER JOIN TabCisOrg CO ON (CO.CisloOrg=Z.Prijemce) ");

    zakazka_ = std::make_unique<LookupPair>(
        SQL, FIDZakazka, ComboEditHEZakazka_Cislo, ComboEditHEZakazka_Nazev,
        LookupEditSpec{QStringLiteral("SELECT Z.ID, Z.CisloZakazky, Z.Nazev, CO.Firma ") + orderJoin, openOrders,
                       {QString(), QStringLiteral("Číslo"), QStringLiteral("Název"), QStringLiteral("Příjemce")},
                       {0, 20, 50, 50}, QStringLiteral("CisloZakazky"), QStringLiteral("SELECT ID FROM TabZakazka"),
                       openOrdersExit, QStringLiteral("CisloZakazky"), true},
        // Both joined tables have a Nazev: the order's is meant.
        LookupEditSpec{QStringLiteral("SELECT Z.ID, Z.Nazev, Z.CisloZakazky, CO.Firma ") + orderJoin, openOrders,
                       {QString(), QStringLiteral("Název"), QStringLiteral("Číslo"), QStringLiteral("Příjemce")},
                       {0, 50, 20, 50}, QStringLiteral("Z.Nazev"), QStringLiteral("SELECT ID FROM TabZakazka "),
                       openOrdersExit, QStringLiteral("Nazev"), false},
        this, hooks([this] { RefillZakazka(); }));

    const QString parts = QStringLiteral("Dilec=1 AND Blokovano=0");
    dilec_ = std::make_unique<LookupPair>(
        SQL, FIDKmenZbozi, ComboEditHEDilec_RegCis, ComboEditHEDilec_Nazev,
        LookupEditSpec{QStringLiteral("SELECT ID, SkupZbo, RegCis, Nazev1 FROM TabKmenZbozi"), fixed(parts),
                       {QString(), QStringLiteral("SZ"), QStringLiteral("Reg. číslo"), QStringLiteral("Název")},
                       {0, 10, 30, 60}, QStringLiteral("RegCis"), QStringLiteral("SELECT ID FROM TabKmenZbozi"),
                       fixed(parts), QStringLiteral("RegCis"), false},
        LookupEditSpec{QStringLiteral("SELECT ID, Nazev1, SkupZbo, RegCis FROM TabKmenZbozi"), fixed(parts),
                       {QString(), QStringLiteral("Název"), QStringLiteral("SZ"), QStringLiteral("Reg. číslo")},
                       {0, 60, 10, 30}, QStringLiteral("Nazev1"), QStringLiteral("SELECT ID FROM TabKmenZbozi"),
                       fixed(parts), QStringLiteral("Nazev1"), false},
        this, hooks([this] { RefillDilec(); }));

    const QString active = QStringLiteral("Stav=0");
    org_ = std::make_unique<LookupPair>(
        SQL, FIDOrg, ComboEditHEOrg_Cislo, ComboEditHEOrg_Nazev,
        LookupEditSpec{QStringLiteral("SELECT ID, CisloOrg, Firma FROM TabCisOrg"), fixed(active),
                       {QString(), QStringLiteral("Číslo"), QStringLiteral("Název")}, {0, 11, 50},
                       QStringLiteral("CisloOrg"), QStringLiteral("SELECT ID FROM TabCisOrg"), fixed(active),
                       QStringLiteral("CisloOrg"), false},
        LookupEditSpec{QStringLiteral("SELECT ID, Firma, CisloOrg FROM TabCisOrg"), fixed(active),
                       {QString(), QStringLiteral("Název"), QStringLiteral("Číslo")}, {0, 50, 11},
                       QStringLiteral("Firma"), QStringLiteral("SELECT ID FROM TabCisOrg"), fixed(active),
                       QStringLiteral("Firma"), false},
        this, hooks([this] { RefillOrg(); }));

    // The dialog offers the centres flagged for booking; typed text resolves against all of them.
    const QString centres = QStringLiteral("SELECT ID, Cislo, Nazev FROM TabStrom");
    const QString bookable = QStringLiteral("ID in (select ID from TabStrom_ext where _promorvadel=1)");
    const QStringList centreCaptions = {QString(), QStringLiteral("Číslo"), QStringLiteral("Název")};
    stredisko_ = std::make_unique<LookupPair>(
        SQL, FIDStredisko, ComboEditHEStredisko_Cislo, ComboEditHEStredisko_Nazev,
        LookupEditSpec{centres, fixed(bookable), centreCaptions, {0, 11, 50}, QStringLiteral("Cislo"),
                       QStringLiteral("SELECT ID FROM TabStrom"), {}, QStringLiteral("Cislo"), false},
        LookupEditSpec{centres, fixed(bookable), centreCaptions, {0, 11, 50}, QStringLiteral("Nazev"),
                       QStringLiteral("SELECT ID FROM TabStrom"), {}, QStringLiteral("Nazev"), false},
        this, hooks([this] { RefillStredisko(); }));

    const QString projects = QStringLiteral("SELECT Z.ID, Z.CisloZakazky, Z.Nazev\r  FROM TabZakazka Z");
    const QString project = QStringLiteral("Z.JeProjekt=1");
    pro_ = std::make_unique<LookupPair>(
        SQL, FIDPro, ComboEditHEPro_Cislo, ComboEditHEPro_nazev,
        LookupEditSpec{projects, fixed(project), centreCaptions, {0, 11, 50}, QStringLiteral("CisloZakazky"),
                       QStringLiteral("SELECT ID FROM TabZakazka"), {}, QStringLiteral("CisloZakazky"), false},
        LookupEditSpec{projects, fixed(project), centreCaptions, {0, 11, 50}, QStringLiteral("Nazev"),
                       QStringLiteral("SELECT ID FROM TabZakazka"), {}, QStringLiteral("Nazev"), false},
        this, hooks([this] {
            // The order must now be chosen among the project's children.
            RefillPro();
            zakazka_->Show(QString(), QString());
            FIDZakazka = 0;
        }));
}

// --- loading -----------------------------------------------------------------------------------

void TfrKorvitanForm::Prepare(const QString& aUserFullName, const QStringList& aTypyCinnosti, qint32 aIDZakazka,
                              qint32 aIDKmenZbozi, qint32 aIDOrg, qint32 aIDStredisko, qint32 aIDNO,
                              qint32 aTypCinnosti, const QString& aPoznamka, TDateTime aCasZahajeni,
                              bool aPauseEnable, const QString& aPauseText, bool aEditace, bool aPrerusenoAutomatem) {
    FDokonceno = false;
    StatusPanel0->setText(GetVersionText());
    StatusPanel1->setText(QStringLiteral("Uživatel: ") + aUserFullName);
    FTypyCinnosti = aTypyCinnosti;
    for (const QString& entry : FTypyCinnosti) ComboBoxTypCinnosti->addItem(entry.mid(entry.indexOf(u'=') + 1));
    LoadValues(aIDZakazka, aIDKmenZbozi, aIDOrg, aIDStredisko, aIDNO, aTypCinnosti, aPoznamka, aCasZahajeni,
               aPauseEnable, aPauseText, false);
    B_Pause->setEnabled(gPauseEnable);
    B_Pause->setText(gPauseText());
    NastavEditace(aEditace);
    ListBoxZaznamy->LoadZaznamy(SQL, FTypyCinnosti);
    pause_.FPrerusenoAutomatem = aPrerusenoAutomatem;
}

void TfrKorvitanForm::NastavEditace(bool aEditace) {
    FEditace = aEditace;
    ButtonOk->setText(QStringLiteral("Zahájit"));
    if (aEditace) {
        B_Pause->setEnabled(false);
        ButtonOk->setText(QStringLiteral("Uložit"));
    }
}

void TfrKorvitanForm::LoadValues(qint32 aIDZakazka, qint32 aIDKmenZbozi, qint32 aIDOrg, qint32 aIDStredisko,
                                 qint32 aIDPro, qint32 aTypCinnosti, const QString& aPoznamka,
                                 TDateTime aCasZahajeni, bool aPauseEnable, const QString& aPauseText,
                                 bool aKeepBaseline) {
    FIDZakazka = aIDZakazka;
    FIDKmenZbozi = aIDKmenZbozi;
    FIDOrg = aIDOrg;
    FIDStredisko = aIDStredisko;
    FIDPro = aIDPro;
    MemoPoznamka->setPlainText(aPoznamka);
    FCasZahajeni = aCasZahajeni;
    gPauseEnable = aPauseEnable;
    pause_.gPauseText = aPauseText;
    if (!aKeepBaseline) {
        FOld_IDZakazka = FIDZakazka;
        FOld_IDKmenZbozi = FIDKmenZbozi;
        FOld_IDOrg = FIDOrg;
        FOld_IDStredisko = FIDStredisko;
        FOld_IDPro = FIDPro;
        FOld_Poznamka = MemoPoznamka->toPlainText();
    }
    if (FCasZahajeni.value != 0) {
        TimerStopky->start();
        TimerStopkyTimer();
    } else {
        TimerStopky->stop();
    }

    const QString name = ActivityName(FTypyCinnosti, aTypCinnosti);
    int idx = name.isEmpty() ? -1 : ComboBoxTypCinnosti->findText(name, Qt::MatchFixedString);
    if (!aKeepBaseline) FOld_TypCinnostiItem = idx;
    if (idx == -1 && ComboBoxTypCinnosti->count() > 0) idx = 0;
    ComboBoxTypCinnosti->setCurrentIndex(idx);
    if (idx >= 0) ComboBoxTypCinnosti->setEditText(ComboBoxTypCinnosti->itemText(idx));

    // A loaded task is shown as it was booked: its organisation may differ from the order's
    // receiver, and its order stays when the project is refilled.
    RefillZakazka(false);
    RefillDilec();
    RefillOrg();
    RefillStredisko();
    RefillPro();
    ActionZahajitUpdate();
}

int TfrKorvitanForm::TypCinnostiItemIndex() const {
    const int idx = ComboBoxTypCinnosti->currentIndex();
    return idx >= 0 && ComboBoxTypCinnosti->currentText() == ComboBoxTypCinnosti->itemText(idx) ? idx : -1;
}

qint32 TfrKorvitanForm::GetTypCinnosti() const {
    const int idx = TypCinnostiItemIndex();
    if (idx < 0) return -1;
    bool ok = false;
    const qint32 code = GetNameOfValue(FTypyCinnosti, ComboBoxTypCinnosti->itemText(idx)).toInt(&ok);
    return ok ? code : -1;
}

// --- refills -----------------------------------------------------------------------------------

void TfrKorvitanForm::RefillZakazka(bool aTakeReceiver) {
    Variant cislo, nazev, org;
    SQL.SELECT(QStringLiteral("SELECT Z.CisloZakazky, Z.Nazev, CO.ID   FROM TabZakazka Z     LEFT OUTER JOIN "
                              "TabCisOrg CO ON (CO.CisloOrg=Z.Prijemce)   WHERE Z.ID=%1 AND Z.JeProjekt=0")
                   .arg(FIDZakazka),
               {cislo, nazev, org});
    zakazka_->Show(Text(cislo), Text(nazev));
    // Choosing an order also chooses its receiving organisation.
    const qint64 idOrg = VarCoalesce(org, Variant(0)).ToInt64();
    if (aTakeReceiver && idOrg > 0) {
        FIDOrg = static_cast<qint32>(idOrg);
        RefillOrg();
    }
}

void TfrKorvitanForm::RefillDilec() {
    ShowRow(*dilec_, QStringLiteral("SELECT RegCis, Nazev1 FROM TabKmenZbozi WHERE ID=%1").arg(FIDKmenZbozi));
}

void TfrKorvitanForm::RefillOrg() {
    ShowRow(*org_, QStringLiteral("SELECT CisloOrg, Firma FROM TabCisOrg WHERE ID=%1").arg(FIDOrg));
}

void TfrKorvitanForm::RefillStredisko() {
    ShowRow(*stredisko_, QStringLiteral("SELECT Cislo, Nazev FROM TabStrom WHERE ID=%1").arg(FIDStredisko));
}

void TfrKorvitanForm::RefillPro() {
    ShowRow(*pro_, QStringLiteral("SELECT CisloZakazky, Nazev FROM TabZakazka WHERE ID=%1").arg(FIDPro));
}

void TfrKorvitanForm::ShowRow(LookupPair& pair, const QString& statement) {
    Variant number, name;
    SQL.SELECT(statement, {number, name});
    pair.Show(Text(number), Text(name));
}

// --- actions -----------------------------------------------------------------------------------

void TfrKorvitanForm::ActionZahajitUpdate() {
    if (ActionZahajit == nullptr || ButtonOk == nullptr) return;  // still being built
    const bool unchanged = FIDZakazka == FOld_IDZakazka && FIDKmenZbozi == FOld_IDKmenZbozi &&
                           FIDOrg == FOld_IDOrg && FIDStredisko == FOld_IDStredisko && FIDPro == FOld_IDPro &&
                           TypCinnostiItemIndex() == FOld_TypCinnostiItem &&
                           MemoPoznamka->toPlainText() == FOld_Poznamka;
    ActionZahajit->setEnabled(!(FCasZahajeni.value != 0 && unchanged));
    // ActionDokoncenoUpdate: completing is offered exactly when starting is not.
    ActionDokonceno->setEnabled(!ActionZahajit->isEnabled());
    ButtonOk->setEnabled(ActionZahajit->isEnabled());
    ButtonDokonceno->setEnabled(ActionDokonceno->isEnabled());
}

bool TfrKorvitanForm::FocusOk() {
    handlerFailed_ = false;
    ButtonOk->setFocus(Qt::OtherFocusReason);
    return !handlerFailed_;
}

void TfrKorvitanForm::ActionZahajitExecute() {
    if (!FocusOk()) return;
    if (GetTypCinnosti() < 0) {
        CreateMessageDlgCZ(QStringLiteral("Není zadán typ činnosti."), MessageType::Plain, MessageButton::OK, this)
            ->exec();
        return;
    }
    // Saving an interrupted task leaves it interrupted: its pause keeps running and is
    // subtracted as usual, and the elapsed-time question stays off while it lasts.
    const bool keepPause = FEditace && pause_.Interrupted();
    ArmIfSet(host_.ReminderTimer());
    if (!keepPause) ArmIfSet(host_.QuestionTimer());
    host_.SetEditovat1Enabled(true);
    gPauseEnable = true;
    if (!keepPause) SetPauseText(kPrerusit);
    host_.RefreshInfo(this, true);
    if (!FocusOk()) return;
    done(mrOk);
}

void TfrKorvitanForm::ActionDokoncenoExecute() {
    if (MessageDlgCZ(QStringLiteral("Označit aktuální úkol za dokončený ?"), MessageType::Confirmation,
                     MessageButton::Yes | MessageButton::No | MessageButton::Cancel, this) != mrYes)
        return;
    host_.ReminderTimer().stop();
    host_.QuestionTimer().stop();
    host_.SetEditovat1Enabled(false);
    gPauseEnable = false;
    SetPauseText(kPrerusit);
    host_.RefreshInfo(nullptr, false);
    FDokonceno = true;
    done(mrOk);
}

void TfrKorvitanForm::SetPauseText(const QString& text) {
    pause_.gPauseText = text;
    B_Pause->setText(text);
}

void TfrKorvitanForm::B_PauseClick() {
    pause_.Toggle();
    B_Pause->setText(pause_.gPauseText);
    host_.RefreshInfo(this, false);
}

void TfrKorvitanForm::TimerStopkyTimer() {
    const TDateTime now = host_.WorkstationClock().Now();
    LabelStopky->setText(StopwatchText(NetElapsed(now, FCasZahajeni, host_.PauseAccounting())));
}

void TfrKorvitanForm::TimerCasTimer() {
    const TDateTime now = host_.WorkstationClock().Now();
    aktualniCas = TDateTime(now.value - std::floor(now.value));
    const QString text = TimeText(aktualniCas);
    LabelCas->setText(text);
    switch (pause_.LunchBreakEdge(text)) {
        case PauseClock::Edge::Interrupt:
            B_PauseClick();
            pause_.FPrerusenoAutomatem = true;
            break;
        case PauseClock::Edge::Resume:
            B_PauseClick();
            break;
        case PauseClock::Edge::None:
            break;
    }
}

void TfrKorvitanForm::ComboBoxTypCinnostiExit() {
    if (TypCinnostiItemIndex() >= 0) return;
    const QString typed = Trim(ComboBoxTypCinnosti->currentText()).toUpper();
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

void TfrKorvitanForm::ListBoxZaznamyDblClick() {
    const TZaznam* selected = ListBoxZaznamy->Selected();
    if (selected == nullptr) return;
    const TZaznam e = *selected;
    // A task without an organisation has no number to look up (its 0 would open an empty dialog):
    // the organisation is then the order's receiver when the order brings one, else empty.
    if (e.COCisloOrg == 0) ComboEditHEOrg_Cislo->setText(QString());
    // The project first: choosing it empties the order, which is then looked up among its children.
    ComboEditHEPro_Cislo->setText(e.NOcislo);
    pro_->Exit(ComboEditHEPro_Cislo);
    ComboEditHEZakazka_Cislo->setText(e.ZCisloZakazky);
    zakazka_->Exit(ComboEditHEZakazka_Cislo);
    // The part by its identifier, not by its text.
    ComboEditHEDilec_RegCis->setText(e.KZRegCis);
    FIDKmenZbozi = e.KZID;
    RefillDilec();
    if (e.COCisloOrg != 0) {
        ComboEditHEOrg_Cislo->setText(QString::number(e.COCisloOrg));
        org_->Exit(ComboEditHEOrg_Cislo);
    }
    ComboEditHEStredisko_Cislo->setText(e.SCislo);
    stredisko_->Exit(ComboEditHEStredisko_Cislo);
    MemoPoznamka->setPlainText(e.Poznamka);
    if (e.GTypCinnosti != -1) {
        const QString name = ActivityName(FTypyCinnosti, e.GTypCinnosti);
        const int idx = name.isEmpty() ? -1 : ComboBoxTypCinnosti->findText(name, Qt::MatchFixedString);
        ComboBoxTypCinnosti->setCurrentIndex(idx);
        ComboBoxTypCinnosti->setEditText(idx >= 0 ? ComboBoxTypCinnosti->itemText(idx) : QString());
    }
    ActionZahajitUpdate();
}

// --- toolkit glue ------------------------------------------------------------------------------

void TfrKorvitanForm::reject() { done(mrCancel); }

bool TfrKorvitanForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ComboBoxTypCinnosti && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that leaves with the whole window, or to the drop-down, is no exit.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Guarded([this] { ComboBoxTypCinnostiExit(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TfrKorvitanForm::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        handlerFailed_ = true;
        host_.ShowError(db::UserErrorText(std::current_exception(), SQL));
    }
}

// --- what the info window reads ----------------------------------------------------------------

QString TfrKorvitanForm::StatusBarPanel1Text() const { return StatusPanel1->text(); }
QString TfrKorvitanForm::ComboBoxTypCinnostiText() const { return ComboBoxTypCinnosti->currentText(); }
QString TfrKorvitanForm::ComboEditHEOrg_CisloText() const { return ComboEditHEOrg_Cislo->text(); }
QString TfrKorvitanForm::ComboEditHEOrg_NazevText() const { return ComboEditHEOrg_Nazev->text(); }
QString TfrKorvitanForm::ComboEditHEDilec_RegCisText() const { return ComboEditHEDilec_RegCis->text(); }
QString TfrKorvitanForm::ComboEditHEDilec_NazevText() const { return ComboEditHEDilec_Nazev->text(); }
QString TfrKorvitanForm::ComboEditHEZakazka_CisloText() const { return ComboEditHEZakazka_Cislo->text(); }
QString TfrKorvitanForm::ComboEditHEZakazka_NazevText() const { return ComboEditHEZakazka_Nazev->text(); }
QString TfrKorvitanForm::ComboEditHEStredisko_CisloText() const { return ComboEditHEStredisko_Cislo->text(); }
QString TfrKorvitanForm::ComboEditHEStredisko_NazevText() const { return ComboEditHEStredisko_Nazev->text(); }
QString TfrKorvitanForm::ComboEditHEPro_CisloText() const { return ComboEditHEPro_Cislo->text(); }
QString TfrKorvitanForm::ComboEditHEPro_nazevText() const { return ComboEditHEPro_nazev->text(); }
QString TfrKorvitanForm::MemoPoznamkaText() const { return MemoPoznamka->toPlainText(); }
QString TfrKorvitanForm::PauseText() const { return pause_.gPauseText; }

}  // namespace korvitan::task

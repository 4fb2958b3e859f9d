#include "config_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/messagedlg.h"

namespace korvitan::windows {

namespace {

QSpinBox* MinutesEdit(const QString& name, QWidget* parent) {
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(0, kMaxVarovaniMinuty);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

}  // namespace

ConfigDialog::ConfigDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FKonfig"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Konfigurace"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    B_Storno = new QPushButton(QStringLiteral("Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    B_Ulozit = new QPushButton(QStringLiteral("Uložit"), this);
    B_Ulozit->setObjectName(QStringLiteral("B_Ulozit"));
    B_Ulozit->setDefault(true);
    connect(B_Storno, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(B_Ulozit, &QPushButton::clicked, this, [this] { done(mrYes); });

    GB_Info = new QGroupBox(QStringLiteral("Info okno"), this);
    GB_Info->setObjectName(QStringLiteral("GB_Info"));
    ChB_InfoPovolit = new QCheckBox(QStringLiteral("Povolit"), GB_Info);
    ChB_InfoPovolit->setObjectName(QStringLiteral("ChB_InfoPovolit"));
    ChB_InfoZobrAutomaticky = new QCheckBox(QStringLiteral("Zobrazit automaticky"), GB_Info);
    ChB_InfoZobrAutomaticky->setObjectName(QStringLiteral("ChB_InfoZobrAutomaticky"));
    ChB_InfoAlwaysOnTop = new QCheckBox(QStringLiteral("Vždy nahoře"), GB_Info);
    ChB_InfoAlwaysOnTop->setObjectName(QStringLiteral("ChB_InfoAlwaysOnTop"));
    connect(ChB_InfoPovolit, &QCheckBox::toggled, this, &ConfigDialog::syncInfoOptions);

    auto* info = new QGridLayout(GB_Info);
    info->setColumnMinimumWidth(0, 16);  // the dependent boxes sit indented under "Povolit"
    info->addWidget(ChB_InfoPovolit, 0, 0, 1, 2);
    info->addWidget(ChB_InfoZobrAutomaticky, 1, 1);
    info->addWidget(ChB_InfoAlwaysOnTop, 2, 1);

    GB_Varovani = new QGroupBox(QStringLiteral("Varování"), this);
    GB_Varovani->setObjectName(QStringLiteral("GB_Varovani"));
    E_VarovaniProdleva = MinutesEdit(QStringLiteral("E_VarovaniProdleva"), GB_Varovani);
    Label1 = new QLabel(QStringLiteral("Prodleva 1 [min]"), GB_Varovani);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(E_VarovaniProdleva);
    E_VarovaniVyberZakazky = MinutesEdit(QStringLiteral("E_VarovaniVyberZakazky"), GB_Varovani);
    Label2 = new QLabel(QStringLiteral("Prodleva 2 [min]"), GB_Varovani);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(E_VarovaniVyberZakazky);

    auto* varovani = new QGridLayout(GB_Varovani);
    varovani->addWidget(Label1, 0, 0);
    varovani->addWidget(E_VarovaniProdleva, 0, 1);
    varovani->addWidget(Label2, 1, 0);
    varovani->addWidget(E_VarovaniVyberZakazky, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(B_Ulozit);
    buttons->addStretch();
    buttons->addWidget(B_Storno);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GB_Info);
    layout->addWidget(GB_Varovani);
    layout->addStretch();
    layout->addLayout(buttons);

    setTabOrder(ChB_InfoPovolit, ChB_InfoZobrAutomaticky);
    setTabOrder(ChB_InfoZobrAutomaticky, ChB_InfoAlwaysOnTop);
    setTabOrder(ChB_InfoAlwaysOnTop, E_VarovaniProdleva);
    setTabOrder(E_VarovaniProdleva, E_VarovaniVyberZakazky);
    setTabOrder(E_VarovaniVyberZakazky, B_Ulozit);
    setTabOrder(B_Ulozit, B_Storno);
    setFixedSize(sizeHint().expandedTo(QSize(248, 236)));
    syncInfoOptions();
}

void ConfigDialog::syncInfoOptions() {
    const bool povolit = ChB_InfoPovolit->isChecked();
    ChB_InfoZobrAutomaticky->setEnabled(povolit);
    ChB_InfoAlwaysOnTop->setEnabled(povolit);
}

void ConfigDialog::prepare(const UserSettings& s) {
    ChB_InfoPovolit->setChecked(s.infoPovolit_);
    ChB_InfoZobrAutomaticky->setChecked(s.infoZobrazAutomaticky_);
    ChB_InfoAlwaysOnTop->setChecked(s.infoAlwaysOnTop_);
    syncInfoOptions();
    E_VarovaniProdleva->setValue(s.varovaniProdleva_);
    E_VarovaniVyberZakazky->setValue(s.varovaniVyberZakazky_);
}

UserSettings ConfigDialog::values() {
    // Text still being typed counts as entered; what is out of range is brought within it.
    E_VarovaniProdleva->interpretText();
    E_VarovaniVyberZakazky->interpretText();
    return {ChB_InfoPovolit->isChecked(), ChB_InfoZobrAutomaticky->isChecked(), ChB_InfoAlwaysOnTop->isChecked(),
            E_VarovaniProdleva->value(), E_VarovaniVyberZakazky->value()};
}

void ConfigDialog::reject() { done(mrCancel); }

void ConfigDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

}  // namespace korvitan::windows

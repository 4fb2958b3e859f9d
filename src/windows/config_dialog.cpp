/*
 * Builds the settings dialog: an "Info okno" group with three ticks, a "Varování" group with two
 * minute boxes, and the buttons "Uložit" and "Storno". The constructor creates every widget in its
 * initializer list. The create functions name, connect and lay out the widgets, and the
 * constructor then fixes the tab order and size. The settings are filled in only after that, so
 * the connection from "Povolit" to syncInfoOptions already exists. settings() reads the current
 * state back. Esc is swallowed, so only the two buttons and the title bar close the dialog.
 */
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

#include "common/fonts.h"

namespace korvitan::windows {

namespace {

// The range also limits stored values: setValue in showSettings clamps a value above
// kMaxVarovaniMinuty to that maximum.
QSpinBox* MinutesEdit(const QString& name, QWidget* parent) {
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(0, kMaxVarovaniMinuty);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

QCheckBox* Tick(const QString& caption, const QString& name, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

// Members are built in their declaration order in the header. The groups are declared before the
// widgets they parent, so infoGroup_ and reminderGroup_ already exist when the ticks and spin
// boxes are created inside them. Reordering the declarations would pass uninitialised parents.
ConfigDialog::ConfigDialog(const UserSettings& settings, QWidget* parent)
    : QDialog(parent),
      infoGroup_(new QGroupBox(QStringLiteral("Info okno"), this)),
      infoEnabled_(Tick(QStringLiteral("Povolit"), QStringLiteral("ChB_InfoPovolit"), infoGroup_)),
      infoShownAutomatically_(Tick(QStringLiteral("Zobrazit automaticky"),
                                   QStringLiteral("ChB_InfoZobrAutomaticky"), infoGroup_)),
      infoAlwaysOnTop_(
          Tick(QStringLiteral("Vždy nahoře"), QStringLiteral("ChB_InfoAlwaysOnTop"), infoGroup_)),
      reminderGroup_(new QGroupBox(QStringLiteral("Varování"), this)),
      stillWorkingMinutes_(MinutesEdit(QStringLiteral("E_VarovaniProdleva"), reminderGroup_)),
      elapsedTimeMinutes_(MinutesEdit(QStringLiteral("E_VarovaniVyberZakazky"), reminderGroup_)),
      save_(new QPushButton(QStringLiteral("Uložit"), this)),
      cancel_(new QPushButton(QStringLiteral("Storno"), this)) {
    setObjectName(QStringLiteral("FKonfig"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Konfigurace"));
    setFont(tahoma(11));
    createInfoGroup();
    createReminderGroup();
    createButtons();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addStretch();
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(infoGroup_);
    layout->addWidget(reminderGroup_);
    layout->addStretch();
    layout->addLayout(buttons);

    // The tab order follows the screen from top to bottom: the three ticks, both minute boxes,
    // then "Uložit" and "Storno".
    setTabOrder(infoEnabled_, infoShownAutomatically_);
    setTabOrder(infoShownAutomatically_, infoAlwaysOnTop_);
    setTabOrder(infoAlwaysOnTop_, stillWorkingMinutes_);
    setTabOrder(stillWorkingMinutes_, elapsedTimeMinutes_);
    setTabOrder(elapsedTimeMinutes_, save_);
    setTabOrder(save_, cancel_);
    // The size is at least 248 by 236, or the layout's size hint when that is larger. It is then
    // fixed, so the user cannot resize the dialog.
    setFixedSize(sizeHint().expandedTo(QSize(248, 236)));
    showSettings(settings);
}

void ConfigDialog::createInfoGroup() {
    infoGroup_->setObjectName(QStringLiteral("GB_Info"));
    connect(infoEnabled_, &QCheckBox::toggled, this, &ConfigDialog::syncInfoOptions);

    auto* grid = new QGridLayout(infoGroup_);
    grid->setColumnMinimumWidth(0, 16);  // the dependent boxes sit indented under "Povolit"
    // "Povolit" spans both columns of row 0. The two dependent ticks sit in column 1, which places
    // them under it after the empty column 0.
    grid->addWidget(infoEnabled_, 0, 0, 1, 2);
    grid->addWidget(infoShownAutomatically_, 1, 1);
    grid->addWidget(infoAlwaysOnTop_, 2, 1);
}

void ConfigDialog::createReminderGroup() {
    reminderGroup_->setObjectName(QStringLiteral("GB_Varovani"));
    auto* stillWorkingLabel = new QLabel(QStringLiteral("Prodleva 1 [min]"), reminderGroup_);
    stillWorkingLabel->setObjectName(QStringLiteral("Label1"));
    stillWorkingLabel->setBuddy(stillWorkingMinutes_);
    auto* elapsedTimeLabel = new QLabel(QStringLiteral("Prodleva 2 [min]"), reminderGroup_);
    elapsedTimeLabel->setObjectName(QStringLiteral("Label2"));
    elapsedTimeLabel->setBuddy(elapsedTimeMinutes_);

    auto* grid = new QGridLayout(reminderGroup_);
    grid->addWidget(stillWorkingLabel, 0, 0);
    grid->addWidget(stillWorkingMinutes_, 0, 1);
    grid->addWidget(elapsedTimeLabel, 1, 0);
    grid->addWidget(elapsedTimeMinutes_, 1, 1);
}

void ConfigDialog::createButtons() {
    cancel_->setObjectName(QStringLiteral("B_Storno"));
    save_->setObjectName(QStringLiteral("B_Ulozit"));
    // As the default button, "Uložit" is pressed by Enter.
    save_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
}

void ConfigDialog::syncInfoOptions() {
    const bool enabled = infoEnabled_->isChecked();
    infoShownAutomatically_->setEnabled(enabled);
    infoAlwaysOnTop_->setEnabled(enabled);
}

void ConfigDialog::showSettings(const UserSettings& s) {
    infoEnabled_->setChecked(s.infoPovolit);
    infoShownAutomatically_->setChecked(s.infoZobrazAutomaticky);
    infoAlwaysOnTop_->setChecked(s.infoAlwaysOnTop);
    // An explicit call is needed because toggled fires only when the tick changes. For example,
    // when infoPovolit is false, the box is already unchecked, so no signal fires and the two
    // dependent boxes would stay enabled.
    syncInfoOptions();
    stillWorkingMinutes_->setValue(s.varovaniProdleva);
    elapsedTimeMinutes_->setValue(s.varovaniVyberZakazky);
}

UserSettings ConfigDialog::settings() const {
    // What is out of range is brought within it.
    stillWorkingMinutes_->interpretText();
    elapsedTimeMinutes_->interpretText();
    // The values follow UserSettings' field order, the same mapping showSettings uses in reverse.
    // Changing the order of those fields would silently swap the three ticks or the two intervals.
    return {infoEnabled_->isChecked(), infoShownAutomatically_->isChecked(), infoAlwaysOnTop_->isChecked(),
            stillWorkingMinutes_->value(), elapsedTimeMinutes_->value()};
}

void ConfigDialog::keyPressEvent(QKeyEvent* event) {
    // The key event is not passed to QDialog, so its built-in reject on Esc never runs. All other
    // keys keep QDialog's handling.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

}  // namespace korvitan::windows

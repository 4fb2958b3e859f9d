#include "info_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "common/text.h"

namespace korvitan::windows {

namespace {

const QChar CR = u'\r';

QString Pair(const QString& label, const QString& first, const QString& second) {
    return label + first + QStringLiteral(" - ") + second;
}

}  // namespace

QString labelLines(const QString& text) { return replaceCRLF(text, QStringLiteral("\n")); }

InfoWindow::InfoWindow(bool infoAlwaysOnTop_, std::function<void(QObject*)> infoLabelActivated, QWidget* parent)
    : QWidget(parent), infoLabelActivated(std::move(infoLabelActivated)) {
    setObjectName(QStringLiteral("FInfo"));
    Qt::WindowFlags flags = Qt::Window;
    if (infoAlwaysOnTop_) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setWindowTitle(QStringLiteral("Informační okno - morvadel"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    setAutoFillBackground(true);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::ToolTipBase));
    setPalette(windowPalette);

    L_Info = new QLabel(this);
    L_Info->setObjectName(QStringLiteral("L_Info"));
    L_Info->setWordWrap(true);
    L_Info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    L_Info->setTextFormat(Qt::PlainText);  // user text such as "<b>" in a note stays text
    QFont bold = tahoma;
    bold.setBold(true);
    L_Info->setFont(bold);
    L_Info->setAutoFillBackground(true);
    QPalette labelPalette = L_Info->palette();
    labelPalette.setColor(QPalette::Window, QColor(kInfoLabelRed, kInfoLabelGreen, kInfoLabelBlue));
    L_Info->setPalette(labelPalette);
    L_Info->setCursor(Qt::PointingHandCursor);
    L_Info->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(L_Info);

    resize(232, 157);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Top right, out of the way of the work and clear of the notification area.
        const QRect area = screen->availableGeometry();
        move(area.right() - width() - 16, area.top() + 16);
    }
}

InfoWindow::~InfoWindow() {
    if (isVisible()) savePlacement();  // at the program's end the window goes without hiding first
}

void InfoWindow::rememberPlacement(const QString& key, const QString& settingsFile) {
    placement_.emplace(settingsFile, QStringLiteral("InfoOkno"), key);
    const std::optional<WindowPlace> saved = placement_->load();
    if (!saved) return;
    const QRect frame = fitIntoAreas(saved->frame, availableScreenAreas());
    // What the frame had to lose, the inside loses.
    resize(saved->size - (saved->frame.size() - frame.size()));
    move(frame.topLeft());
}

void InfoWindow::savePlacement() const {
    if (placement_) placement_->save({frameGeometry(), size()});
}

void InfoWindow::hideEvent(QHideEvent* event) {
    savePlacement();
    QWidget::hideEvent(event);
}

void InfoWindow::refreshInfo(const InfoSource* form, bool zahajeni) {
    QString stateLine;
    if (form == nullptr) {
        lastText.clear();
    } else {
        if (zahajeni) {
            const QString note = replaceCRLF(form->memoPoznamkaText(), QStringLiteral(" | "))
                                     .replace(u'\n', QStringLiteral(" | "));  // a Qt memo breaks lines with LF
            const QStringList lines = {
                form->statusBarPanel1Text(),
                QStringLiteral("Typ činnosti: ") + form->comboBoxTypCinnostiText(),
                Pair(QStringLiteral("Organizace: "), form->comboEditHEOrg_CisloText(),
                     form->comboEditHEOrg_NazevText()),
                Pair(QStringLiteral("Dílec: "), form->comboEditHEDilec_RegCisText(),
                     form->comboEditHEDilec_NazevText()),
                Pair(QStringLiteral("Zakázka: "), form->comboEditHEZakazka_CisloText(),
                     form->comboEditHEZakazka_NazevText()),
                Pair(QStringLiteral("Středisko: "), form->comboEditHEStredisko_CisloText(),
                     form->comboEditHEStredisko_NazevText()),
                Pair(QStringLiteral("Projekt: "), form->comboEditHEPro_CisloText(), form->comboEditHEPro_nazevText()),
                QStringLiteral("Poznámka: ") + note,
            };
            lastText = lines.join(CR);
        }
        stateLine = form->pauseText() == QStringLiteral("Přerušit") ? QStringLiteral("Prováděný úkol: Probíhá")
                                                                    : QStringLiteral("Prováděný úkol: Přerušen");
        stateLine += CR;
    }
    infoText_ = stateLine + lastText;
    L_Info->setText(labelLines(infoText_));
}

void InfoWindow::activateInfoLabel() {
    if (infoLabelActivated) infoLabelActivated(L_Info);
}

bool InfoWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == L_Info && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A click is a release of the left button over the text, as with a button.
        if (mouse->button() == Qt::LeftButton && L_Info->rect().contains(mouse->position().toPoint())) {
            activateInfoLabel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvitan::windows

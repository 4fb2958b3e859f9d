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

QString LabelLines(const QString& text) { return ReplaceCRLF(text, QStringLiteral("\n")); }

TFInfo::TFInfo(bool gInfoAlwaysOnTop, std::function<void(QObject*)> onL_InfoClick, QWidget* parent)
    : QWidget(parent), FOnL_InfoClick(std::move(onL_InfoClick)) {
    setObjectName(QStringLiteral("FInfo"));
    Qt::WindowFlags flags = Qt::Window;
    if (gInfoAlwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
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

TFInfo::~TFInfo() {
    if (isVisible()) SavePlacement();  // at the program's end the window goes without hiding first
}

void TFInfo::RememberPlacement(const QString& key, const QString& settingsFile) {
    FPlacement.emplace(settingsFile, QStringLiteral("InfoOkno"), key);
    const std::optional<WindowPlace> saved = FPlacement->Load();
    if (!saved) return;
    const QRect frame = FitIntoAreas(saved->frame, AvailableScreenAreas());
    // What the frame had to lose, the inside loses.
    resize(saved->size - (saved->frame.size() - frame.size()));
    move(frame.topLeft());
}

void TFInfo::SavePlacement() const {
    if (FPlacement) FPlacement->Save({frameGeometry(), size()});
}

void TFInfo::hideEvent(QHideEvent* event) {
    SavePlacement();
    QWidget::hideEvent(event);
}

void TFInfo::RefreshInfo(const InfoSource* form, bool zahajeni) {
    QString stateLine;
    if (form == nullptr) {
        gText.clear();
    } else {
        if (zahajeni) {
            const QString note = ReplaceCRLF(form->MemoPoznamkaText(), QStringLiteral(" | "))
                                     .replace(u'\n', QStringLiteral(" | "));  // a Qt memo breaks lines with LF
            const QStringList lines = {
                form->StatusBarPanel1Text(),
                QStringLiteral("Typ činnosti: ") + form->ComboBoxTypCinnostiText(),
                Pair(QStringLiteral("Organizace: "), form->ComboEditHEOrg_CisloText(),
                     form->ComboEditHEOrg_NazevText()),
                Pair(QStringLiteral("Dílec: "), form->ComboEditHEDilec_RegCisText(),
                     form->ComboEditHEDilec_NazevText()),
                Pair(QStringLiteral("Zakázka: "), form->ComboEditHEZakazka_CisloText(),
                     form->ComboEditHEZakazka_NazevText()),
                Pair(QStringLiteral("Středisko: "), form->ComboEditHEStredisko_CisloText(),
                     form->ComboEditHEStredisko_NazevText()),
                Pair(QStringLiteral("Projekt: "), form->ComboEditHEPro_CisloText(), form->ComboEditHEPro_nazevText()),
                QStringLiteral("Poznámka: ") + note,
            };
            gText = lines.join(CR);
        }
        stateLine = form->PauseText() == QStringLiteral("Přerušit") ? QStringLiteral("Prováděný úkol: Probíhá")
                                                                    : QStringLiteral("Prováděný úkol: Přerušen");
        stateLine += CR;
    }
    FInfoText = stateLine + gText;
    L_Info->setText(LabelLines(FInfoText));
}

void TFInfo::L_InfoClick() {
    if (FOnL_InfoClick) FOnL_InfoClick(L_Info);
}

bool TFInfo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == L_Info && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A click is a release of the left button over the text, as with a button.
        if (mouse->button() == Qt::LeftButton && L_Info->rect().contains(mouse->position().toPoint())) {
            L_InfoClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvitan::windows

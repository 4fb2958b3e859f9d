/*
 * Shows the running task in a small top-level window as bold plain text on yellow. refreshInfo and
 * showAbsence only update the stored state (task lines, pause state, absence time), and both
 * finish in render(). render() builds infoText_ from a state line and the task lines, joined by
 * CR, and gives the label an LF version of it. An event filter on the label turns a left-button
 * release inside it into textClicked. Once rememberPlacement has set a key, the window's place is
 * saved whenever it hides and, if it is still visible, when it is destroyed.
 */
#include "info_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "common/fonts.h"
#include "common/text.h"

namespace korvitan::windows {

namespace {

const QChar CR = u'\r';

}  // namespace

QString labelLines(const QString& text) { return replaceCRLF(text, QStringLiteral("\n")); }

InfoWindow::InfoWindow(bool alwaysOnTop, QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
    setObjectName(QStringLiteral("FInfo"));
    Qt::WindowFlags flags = Qt::Window;
    if (alwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setWindowTitle(QStringLiteral("Informační okno - morvadel"));
    setFont(tahoma(11));
    // Without autoFillBackground, the Window colour set below would not be painted.
    setAutoFillBackground(true);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::ToolTipBase));
    setPalette(windowPalette);

    createLabel();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);

    resize(232, 157);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Top right, out of the way of the work and clear of the notification area.
        const QRect area = screen->availableGeometry();
        // The window is resized before the move because its x depends on width(). For example,
        // with an available area whose right edge is 1919 and top is 0, the window goes to 1919 -
        // 232 - 16 = 1671 and 16. With no primary screen, the window keeps its default place.
        move(area.right() - width() - 16, area.top() + 16);
    }
}

void InfoWindow::createLabel() {
    label_->setObjectName(QStringLiteral("L_Info"));
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setTextFormat(Qt::PlainText);  // user text such as "<b>" in a note stays text
    QFont bold = font();
    bold.setBold(true);
    label_->setFont(bold);
    // As for the window, the label's own fill is required for the yellow to show.
    label_->setAutoFillBackground(true);
    QPalette labelPalette = label_->palette();
    labelPalette.setColor(QPalette::Window, QColor(kInfoLabelRed, kInfoLabelGreen, kInfoLabelBlue));
    label_->setPalette(labelPalette);
    label_->setCursor(Qt::PointingHandCursor);
    // The window itself filters the label's events in eventFilter.
    label_->installEventFilter(this);
}

InfoWindow::~InfoWindow() {
    if (isVisible()) savePlacement();  // at the program's end the window goes without hiding first
}

void InfoWindow::rememberPlacement(const QString& key, const QString& settingsFile) {
    // emplace replaces any placement set before, so a second call switches the key. From then on,
    // hideEvent and the destructor save to the new key.
    placement_.emplace(settingsFile, QStringLiteral("InfoOkno"), key);
    restorePlace(*this, *placement_);
}

void InfoWindow::savePlacement() const {
    // Before rememberPlacement, no place is saved.
    if (placement_) savePlace(*this, *placement_);
}

void InfoWindow::hideEvent(QHideEvent* event) {
    savePlacement();
    QWidget::hideEvent(event);
}

void InfoWindow::refreshInfo(const journal::TaskSummary* summary, bool zahajeni) {
    // With no summary, both the task lines and the pause state are cleared. render then produces
    // an empty text, because the state line needs a pause state.
    if (summary == nullptr) {
        taskLines_.clear();
        interrupted_.reset();
    } else {
        if (zahajeni) {
            // The note is kept on one line of the CR-separated text. For example, "a\nb" becomes
            // "a | b".
            const QString note =
                replaceCRLF(summary->poznamka, QStringLiteral(" | "))
                    .replace(u'\n', QStringLiteral(" | "));  // a Qt memo breaks lines with LF
            const auto object = [](const QString& label, const journal::TaskSummary::Object& o) {
                return label + o.number + QStringLiteral(" - ") + o.name;
            };
            const QStringList lines = {
                summary->userLine,
                QStringLiteral("Typ činnosti: ") + summary->typCinnosti,
                object(QStringLiteral("Organizace: "), summary->organizace),
                object(QStringLiteral("Dílec: "), summary->dilec),
                object(QStringLiteral("Zakázka: "), summary->zakazka),
                object(QStringLiteral("Středisko: "), summary->stredisko),
                object(QStringLiteral("Projekt: "), summary->projekt),
                QStringLiteral("Poznámka: ") + note,
            };
            taskLines_ = lines.join(CR);
        }
        // The pause state follows every non-null refresh, whether or not it is a start.
        interrupted_ = summary->interrupted;
    }
    render();
}

void InfoWindow::showAbsence(const QString& since) {
    // A repeated value changes nothing, so render is skipped.
    if (absentSince_ == since) return;
    absentSince_ = since;
    render();
}

void InfoWindow::render() {
    QString stateLine;
    // Without a shown task, there is no state line, even during an absence. An absence time takes
    // priority over the stored pause state.
    if (interrupted_) {
        if (!absentSince_.isEmpty())
            stateLine = QStringLiteral("Prováděný úkol: Přerušen (nepřítomnost od %1)").arg(absentSince_);
        else
            stateLine = *interrupted_ ? QStringLiteral("Prováděný úkol: Přerušen")
                                      : QStringLiteral("Prováděný úkol: Probíhá");
        // The CR separates the state line from the task lines. When no task lines are kept, the
        // text ends with this CR.
        stateLine += CR;
    }
    // infoText_ keeps the CR separators for infoText(). Only the label gets LF.
    infoText_ = stateLine + taskLines_;
    label_->setText(labelLines(infoText_));
}

bool InfoWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A click is a release of the left button over the text, as with a button.
        if (mouse->button() == Qt::LeftButton && label_->rect().contains(mouse->position().toPoint())) {
            emit textClicked();
            // The handled release is consumed, so the label does not see it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvitan::windows

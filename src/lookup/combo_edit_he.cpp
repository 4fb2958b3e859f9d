#include "combo_edit_he.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <utility>

#include "common/text.h"

namespace korvitan::lookup {

namespace {

constexpr bool kFocusHighlight = true;
constexpr int kDefaultButtonWidth = 21;

// The keypad's Enter counts as Return, as it does everywhere else in the program.
QKeyCombination Normalized(QKeyCombination key) {
    const Qt::Key k = key.key() == Qt::Key_Enter ? Qt::Key_Return : key.key();
    return QKeyCombination(key.keyboardModifiers() & ~Qt::KeypadModifier, k);
}

// Focus that comes and goes with the whole window (a dialog opening, a popup) is no move
// between controls: the form's enter and exit handlers must not run for it.
bool IsWindowFocusChange(const QFocusEvent* e) {
    return e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
}

}  // namespace

TComboEditHE::TComboEditHE(QWidget* parent) : QLineEdit(parent) {
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("Button"));
    FButton->setText(QStringLiteral("…"));
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::ArrowCursor);
    connect(FButton, &QToolButton::clicked, this, [this] {
        if (!isReadOnly() || FAlwaysEnable) ButtonClick();
    });
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
    SetButtonWidth(kDefaultButtonWidth);
    SetPropertiesDefaults();
    RefreshColor();
}

void TComboEditHE::SetPropertiesDefaults() {
    FAutoSize = true;
    FClickKey = QKeySequence(Qt::CTRL | Qt::Key_Return);
    FShowHint = true;
    DefaultHint.clear();
    FAutoHint = true;
    CheckAutoSize();
}

void TComboEditHE::CheckAutoSize() {
    if (!FAutoSize) return;
    const int h = sizeHint().height();
    setMinimumHeight(h);
    setMaximumHeight(h);
}

void TComboEditHE::SetAutoSize(bool value) {
    if (FAutoSize == value) return;
    FAutoSize = value;
    if (FAutoSize) {
        CheckAutoSize();
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void TComboEditHE::ButtonClick() {
    if (OnButtonClick) OnButtonClick(this);
}

int TComboEditHE::ButtonWidth() const { return FButtonWidth; }

void TComboEditHE::SetButtonWidth(int width) {
    FButtonWidth = std::max(0, width);
    FButton->setHidden(FButtonWidth == 0);
    setTextMargins(0, 0, FButtonWidth, 0);
    PlaceButton();
}

void TComboEditHE::PlaceButton() {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    FButton->setGeometry(width() - frame - FButtonWidth, frame, FButtonWidth, std::max(0, height() - 2 * frame));
}

void TComboEditHE::SetShowHint(bool value) {
    FShowHint = value;
    SetHint(FHint);
}

void TComboEditHE::SetHint(const QString& hint) {
    FHint = hint;
    setToolTip(FShowHint ? ReplaceCRLF(hint, QStringLiteral("\n")) : QString());
}

QColor TComboEditHE::Color() const {
    const QPalette& pal = palette();
    if (!isEnabled() || isReadOnly()) return pal.color(QPalette::Window);
    return pal.color(FFocusColor ? QPalette::ToolTipBase : QPalette::Base);
}

void TComboEditHE::initStyleOption(QStyleOptionFrame* option) const {
    QLineEdit::initStyleOption(option);
    // The colour goes to the painted panel only. A palette set on the edit would reach the "…"
    // button too, and Qt's style caches the button's pixmaps per palette: every focus change would
    // leave new ones behind in the process-wide pixmap cache.
    const QColor color = Color();
    if (option->palette.color(QPalette::Base) != color) option->palette.setColor(QPalette::Base, color);
}

bool TComboEditHE::IsClickKey(const QKeyEvent* e) const {
    if (FClickKey.isEmpty() || e->key() == 0 || e->key() == Qt::Key_unknown) return false;
    return Normalized(e->keyCombination()) == Normalized(FClickKey[0]);
}

bool TComboEditHE::event(QEvent* e) {
    // The click key belongs to the edit while it has a button, not to a shortcut of the form.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (FButtonWidth > 0 && IsClickKey(key)) {
            key->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TComboEditHE::keyPressEvent(QKeyEvent* e) {
    if (FButtonWidth > 0 && IsClickKey(e)) {
        // The keystroke's character (a line feed) arrives in this same event; accepting it
        // without the base's processing leaves nothing behind, whether the handler runs or not.
        e->accept();
        if (!isReadOnly() || FAlwaysEnable) ButtonClick();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TComboEditHE::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (IsWindowFocusChange(e))
        RefreshColor();
    else
        DoEnter();
}

void TComboEditHE::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (!IsWindowFocusChange(e)) DoExit();
}

void TComboEditHE::DoEnter() {
    if (OnEnter) OnEnter(this);
    RefreshColor();
}

void TComboEditHE::DoExit() {
    RefreshColor();
    if (OnExit) OnExit(this);
}

void TComboEditHE::changeEvent(QEvent* e) {
    QLineEdit::changeEvent(e);
    switch (e->type()) {
        case QEvent::EnabledChange:
        case QEvent::ReadOnlyChange:
            RefreshColor();
            break;
        case QEvent::FontChange:
        case QEvent::StyleChange:
            CheckAutoSize();
            PlaceButton();
            break;
        default:
            break;
    }
}

void TComboEditHE::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    PlaceButton();
}

void TComboEditHE::Change() {
    if (OnChange) OnChange(this);
    if (FAutoHint) {
        const QString t = text();
        SetHint(TextExceedsWidth(t, width() - ButtonWidth()) ? t + QStringLiteral("\r[") + DefaultHint + u']'
                                                             : DefaultHint);
    }
}

void TComboEditHE::RefreshColor() {
    FFocusColor = kFocusHighlight && QApplication::focusWidget() == this;
    update();
}

bool TComboEditHE::TextExceedsWidth(const QString& aText, int aWidth) const {
    if (aText.contains(QStringLiteral("\r\n"))) return true;
    return aWidth < QFontMetrics(font()).horizontalAdvance(aText);
}

void SetTextNoChange(TComboEditHE* aEdit, const QString& aText) {
    TNotifyEvent saved = std::exchange(aEdit->OnChange, nullptr);
    const auto restore = qScopeGuard([&] { aEdit->OnChange = std::move(saved); });
    aEdit->setText(aText);
}

}  // namespace korvitan::lookup

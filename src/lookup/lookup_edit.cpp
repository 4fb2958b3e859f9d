#include "lookup_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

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

LookupEdit::LookupEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
    button_->setObjectName(QStringLiteral("Button"));
    button_->setText(QStringLiteral("…"));
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    connect(button_, &QToolButton::clicked, this, [this] {
        if (!isReadOnly() || alwaysEnable_) buttonClick();
    });
    connect(this, &QLineEdit::textChanged, this, &LookupEdit::textChangedHere);
    setButtonWidth(kDefaultButtonWidth);
    checkAutoSize();
    refreshColor();
}

void LookupEdit::checkAutoSize() {
    if (!autoSize_) return;
    const int h = sizeHint().height();
    setMinimumHeight(h);
    setMaximumHeight(h);
}

void LookupEdit::setAutoSize(bool value) {
    if (autoSize_ == value) return;
    autoSize_ = value;
    if (autoSize_) {
        checkAutoSize();
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void LookupEdit::buttonClick() { emit buttonClicked(); }

int LookupEdit::buttonWidth() const { return buttonWidth_; }

void LookupEdit::setButtonWidth(int width) {
    buttonWidth_ = std::max(0, width);
    button_->setHidden(buttonWidth_ == 0);
    setTextMargins(0, 0, buttonWidth_, 0);
    placeButton();
}

void LookupEdit::placeButton() {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    button_->setGeometry(width() - frame - buttonWidth_, frame, buttonWidth_,
                         std::max(0, height() - 2 * frame));
}

void LookupEdit::setShowHint(bool value) {
    showHint_ = value;
    setHint(hint_);
}

void LookupEdit::setHint(const QString& hint) {
    hint_ = hint;
    setToolTip(showHint_ ? replaceCRLF(hint, QStringLiteral("\n")) : QString());
}

QColor LookupEdit::currentColor() const {
    const QPalette& pal = palette();
    if (!isEnabled() || isReadOnly()) return pal.color(QPalette::Window);
    return pal.color(focusColor_ ? QPalette::ToolTipBase : QPalette::Base);
}

void LookupEdit::initStyleOption(QStyleOptionFrame* option) const {
    QLineEdit::initStyleOption(option);
    // The colour goes to the painted panel only. A palette set on the edit would reach the "…"
    // button too, and Qt's style caches the button's pixmaps per palette: every focus change would
    // leave new ones behind in the process-wide pixmap cache.
    const QColor color = currentColor();
    if (option->palette.color(QPalette::Base) != color) option->palette.setColor(QPalette::Base, color);
}

bool LookupEdit::isClickKey(const QKeyEvent* e) const {
    if (clickKey_.isEmpty() || e->key() == 0 || e->key() == Qt::Key_unknown) return false;
    return Normalized(e->keyCombination()) == Normalized(clickKey_[0]);
}

bool LookupEdit::event(QEvent* e) {
    // The click key belongs to the edit while it has a button, not to a shortcut of the form.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (buttonWidth_ > 0 && isClickKey(key)) {
            key->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void LookupEdit::keyPressEvent(QKeyEvent* e) {
    if (buttonWidth_ > 0 && isClickKey(e)) {
        // The keystroke's character (a line feed) arrives in this same event; accepting it
        // without the base's processing leaves nothing behind, whether the handler runs or not.
        e->accept();
        if (!isReadOnly() || alwaysEnable_) buttonClick();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void LookupEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (!IsWindowFocusChange(e)) emit entered();
    refreshColor();
}

void LookupEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (IsWindowFocusChange(e)) return;
    refreshColor();
    emit left();
}

void LookupEdit::changeEvent(QEvent* e) {
    QLineEdit::changeEvent(e);
    switch (e->type()) {
        case QEvent::EnabledChange:
        case QEvent::ReadOnlyChange: refreshColor(); break;
        case QEvent::FontChange:
        case QEvent::StyleChange:
            checkAutoSize();
            placeButton();
            break;
        default: break;
    }
}

void LookupEdit::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    placeButton();
}

void LookupEdit::textChangedHere() {
    if (!silent_) emit changed();
    if (autoHint_) {
        const QString t = text();
        setHint(textExceedsWidth(t, width() - buttonWidth()) ? t + QStringLiteral("\r[") + defaultHint_ + u']'
                                                             : defaultHint_);
    }
}

void LookupEdit::refreshColor() {
    focusColor_ = kFocusHighlight && QApplication::focusWidget() == this;
    update();
}

bool LookupEdit::textExceedsWidth(const QString& text, int width) const {
    if (text.contains(QStringLiteral("\r\n"))) return true;
    return width < QFontMetrics(font()).horizontalAdvance(text);
}

void LookupEdit::setTextSilently(const QString& text) {
    const QScopedValueRollback silence(silent_, true);
    setText(text);
}

}  // namespace korvitan::lookup

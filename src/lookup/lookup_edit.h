// The lookup edit: a line edit with an ellipsis button at its right end. The button, or the click
// key Ctrl+Enter, emits buttonClicked (the form opens the selection dialog). The focused
// writable field is painted in the tool-tip base colour, and the hint shows the whole text when it
// does not fit.
#pragma once

#include <QKeySequence>
#include <QLineEdit>

class QToolButton;

namespace korvitan::lookup {

class LookupEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LookupEdit(QWidget* parent = nullptr);

    // Re-fits the height to the current font while autoSize is on.
    void checkAutoSize();

    // Emits buttonClicked, as a click on the button does.
    void buttonClick();

    // Sets the text without emitting changed, so that the form stays silent; the control's own
    // change processing (the automatic hint) still runs.
    void setTextSilently(const QString& text);

    // 0 while the button is hidden. Setting 0 hides it.
    int buttonWidth() const;
    void setButtonWidth(int width);
    QToolButton* button() const { return button_; }

    QKeySequence clickKey() const { return clickKey_; }
    void setClickKey(const QKeySequence& key) { clickKey_ = key; }

    bool alwaysEnable() const { return alwaysEnable_; }
    void setAlwaysEnable(bool value) { alwaysEnable_ = value; }
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool value);
    bool autoHint() const { return autoHint_; }
    void setAutoHint(bool value) { autoHint_ = value; }
    bool showHint() const { return showHint_; }
    void setShowHint(bool value);

    // The hint text exactly as composed; the tool tip shows it with its line breaks.
    QString hint() const { return hint_; }
    void setHint(const QString& hint);
    // Shown while the text fits, and in brackets under the text when it does not.
    QString defaultHint() const { return defaultHint_; }
    void setDefaultHint(const QString& hint) { defaultHint_ = hint; }

    // The background the edit is painted with now: the window colour while disabled or read-only,
    // the tool-tip base colour while it has the focus, else the base colour of its palette.
    QColor currentColor() const;

signals:
    // The text changed, also by setText, but not by setTextSilently.
    void changed();
    // The button or the click key (Ctrl+Enter) while the edit is writable or always enabled.
    void buttonClicked();
    // The focus came or went between controls of the window; not when the whole window is
    // activated or deactivated (a dialog opening, a popup).
    void entered();
    void left();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void initStyleOption(QStyleOptionFrame* option) const override;

private:
    void textChangedHere();
    bool isClickKey(const QKeyEvent* e) const;
    // Takes the focus highlight from where the focus is now and repaints.
    void refreshColor();
    bool textExceedsWidth(const QString& text, int width) const;
    void placeButton();

    QToolButton* const button_;
    int buttonWidth_ = 0;
    QKeySequence clickKey_{Qt::CTRL | Qt::Key_Return};
    bool autoHint_ = true;
    bool alwaysEnable_ = false;
    bool autoSize_ = true;
    bool showHint_ = true;
    bool focusColor_ = false;  // as of the last focus change between controls or of the window
    bool silent_ = false;      // inside setTextSilently
    QString hint_;
    QString defaultHint_;
};

}  // namespace korvitan::lookup

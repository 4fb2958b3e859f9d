// The lookup edit: a line edit with an ellipsis button at its right end. The button, or the click
// key Ctrl+Enter, runs the form's button handler (which opens the selection dialog). The focused
// writable field is painted in the tool-tip base colour, and the hint shows the whole text when it
// does not fit.
#pragma once

#include <QKeySequence>
#include <QLineEdit>

#include <functional>

class QToolButton;

namespace korvitan::lookup {

// An event handler as the forms attach it; Sender is the control, or null when a caller runs the
// handler on its own behalf.
using TNotifyEvent = std::function<void(QObject* Sender)>;

class LookupEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LookupEdit(QWidget* parent = nullptr);

    void setPropertiesDefaults();
    // Re-fits the height to the current font while autoSize is on.
    void checkAutoSize();

    // The form's handlers. onChange runs for every change of the text, also a programmatic one,
    // except inside setTextNoChange. OnEnter and onExit run when the focus moves between controls,
    // not when the whole window is activated or deactivated.
    TNotifyEvent onChange;
    TNotifyEvent OnButtonClick;
    TNotifyEvent OnEnter;
    TNotifyEvent onExit;

    // Runs OnButtonClick with this edit as sender, as a click on the button does.
    virtual void buttonClick();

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
    QString DefaultHint;

    // The background the edit is painted with now: the window colour while disabled or read-only,
    // the tool-tip base colour while it has the focus, else the base colour of its palette.
    QColor currentColor() const;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void initStyleOption(QStyleOptionFrame* option) const override;

    virtual void change();
    virtual void doEnter();
    virtual void doExit();

private:
    bool isClickKey(const QKeyEvent* e) const;
    // Takes the focus highlight from where the focus is now and repaints.
    void refreshColor();
    bool textExceedsWidth(const QString& text, int aWidth) const;
    void placeButton();

    QToolButton* button_ = nullptr;
    int buttonWidth_ = 0;
    QKeySequence clickKey_;
    bool autoHint_ = true;
    bool alwaysEnable_ = false;
    bool autoSize_ = true;
    bool showHint_ = true;
    bool focusColor_ = false;  // as of the last focus change between controls or of the window
    QString hint_;
};

// Sets the text while the edit's onChange handler is detached, so the form's handler stays silent;
// the control's own change processing (the automatic hint) still runs. The handler is put back also
// when setting the text throws.
void setTextNoChange(LookupEdit* edit, const QString& text);

}  // namespace korvitan::lookup

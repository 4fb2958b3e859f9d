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

class TComboEditHE : public QLineEdit {
    Q_OBJECT
public:
    explicit TComboEditHE(QWidget* parent = nullptr);

    void SetPropertiesDefaults();
    // Re-fits the height to the current font while AutoSize is on.
    void CheckAutoSize();

    // The form's handlers. OnChange runs for every change of the text, also a programmatic one,
    // except inside SetTextNoChange. OnEnter and OnExit run when the focus moves between controls,
    // not when the whole window is activated or deactivated.
    TNotifyEvent OnChange;
    TNotifyEvent OnButtonClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // Runs OnButtonClick with this edit as sender, as a click on the button does.
    virtual void ButtonClick();

    // 0 while the button is hidden. Setting 0 hides it.
    int ButtonWidth() const;
    void SetButtonWidth(int width);
    QToolButton* Button() const { return FButton; }

    QKeySequence ClickKey() const { return FClickKey; }
    void SetClickKey(const QKeySequence& key) { FClickKey = key; }

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value) { setReadOnly(value); }  // the colour follows through changeEvent
    bool AlwaysEnable() const { return FAlwaysEnable; }
    void SetAlwaysEnable(bool value) { FAlwaysEnable = value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool AutoHint() const { return FAutoHint; }
    void SetAutoHint(bool value) { FAutoHint = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);

    // The hint text exactly as composed; the tool tip shows it with its line breaks.
    QString Hint() const { return FHint; }
    void SetHint(const QString& hint);
    // Shown while the text fits, and in brackets under the text when it does not.
    QString DefaultHint;

    // The background the edit is painted with now: the window colour while disabled or read-only,
    // the tool-tip base colour while it has the focus, else the base colour of its palette.
    QColor Color() const;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void initStyleOption(QStyleOptionFrame* option) const override;

    virtual void Change();
    virtual void DoEnter();
    virtual void DoExit();

private:
    bool IsClickKey(const QKeyEvent* e) const;
    // Takes the focus highlight from where the focus is now and repaints.
    void RefreshColor();
    bool TextExceedsWidth(const QString& aText, int aWidth) const;
    void PlaceButton();

    QToolButton* FButton = nullptr;
    int FButtonWidth = 0;
    QKeySequence FClickKey;
    bool FAutoHint = true;
    bool FAlwaysEnable = false;
    bool FAutoSize = true;
    bool FShowHint = true;
    bool FFocusColor = false;  // as of the last focus change between controls or of the window
    QString FHint;
};

// Sets the text while the edit's OnChange handler is detached, so the form's handler stays silent;
// the control's own change processing (the automatic hint) still runs. The handler is put back also
// when setting the text throws.
void SetTextNoChange(TComboEditHE* aEdit, const QString& aText);

}  // namespace korvitan::lookup

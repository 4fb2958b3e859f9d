// The notification-area icon behind a small interface, so that start-up can be tested without a
// desktop and without waiting.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QIcon;
class QMenu;

namespace korvitan {

class TrayUnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Throws TrayUnavailableError while the desktop has no notification area.
    virtual void show() = 0;
    virtual void hide() = 0;
    // Lines separated by CR.
    virtual void setHint(const QString& hint) = 0;
    virtual void setMenu(QMenu* menu) = 0;
    // Called when the user opens the icon: a double click, or a click on a tray that reports
    // no double click.
    virtual void onActivate(std::function<void()> handler) = 0;
};

// What the desktop's notification area reports when the icon is clicked.
enum class TrayKind {
    // XEmbed trays and Windows: a click and a double click, each its own report.
    ClickAndDoubleClick,
    // StatusNotifierItem hosts (KDE Plasma, GNOME's AppIndicator extension, the Xfce and LXQt
    // panels): a click is one activation; a double click is never reported.
    ActivationOnly,
};

// The kind of tray an icon made now gets. One file per platform.
TrayKind currentTrayKind();

// Which of the icon's reports open it: the double click where the tray reports one, else the
// activation, but only once when a host reports a double click as two activations.
class TrayActivation {
public:
    TrayActivation(TrayKind kind, int doubleClickInterval);
    // msecs: a monotonic time of the report.
    bool opens(QSystemTrayIcon::ActivationReason reason, qint64 msecs);

private:
    TrayKind kind_;
    int doubleClickInterval_;
    std::optional<qint64> lastOpened_;
};

// The real notification-area icon.
class QtTrayIcon final : public TrayIcon {
public:
    // The kind is asked before the toolkit makes its icon, so both see the same tray.
    explicit QtTrayIcon(const QIcon& icon, TrayKind kind = currentTrayKind());
    ~QtTrayIcon() override;
    void show() override;
    void hide() override;
    // The notification area shows at most 127 characters; the rest is cut as it would be there.
    void setHint(const QString& hint) override;
    void setMenu(QMenu* menu) override;
    void onActivate(std::function<void()> handler) override;
    QSystemTrayIcon& icon() { return *icon_; }

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    TrayActivation activation_;
    QElapsedTimer clock_;
    std::function<void()> activate_;
};

using SleepFunction = std::function<void(int milliseconds)>;
void sleepOnThisThread(int milliseconds);

// Makes the icon visible, retrying once a second: a desktop started at log-on may not have its
// notification area ready yet. At most retries + 1 attempts; true when the icon shows.
bool showTrayIcon(TrayIcon& tray, int retries, const SleepFunction& sleep = sleepOnThisThread);

}  // namespace korvitan

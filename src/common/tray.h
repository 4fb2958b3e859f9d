// The notification-area icon behind a small interface, so that start-up can be tested without a
// desktop and without waiting.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace korvitan {

class TrayUnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Throws TrayUnavailableError while the desktop has no notification area.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Lines separated by CR.
    virtual void SetHint(const QString& hint) = 0;
    virtual void SetMenu(QMenu* menu) = 0;
    // Called on a double click on the icon.
    virtual void OnDoubleClick(std::function<void()> handler) = 0;
};

// The real notification-area icon.
class QtTrayIcon final : public TrayIcon {
public:
    explicit QtTrayIcon(const QIcon& icon);
    ~QtTrayIcon() override;
    void Show() override;
    void Hide() override;
    // The notification area shows at most 127 characters; the rest is cut as it would be there.
    void SetHint(const QString& hint) override;
    void SetMenu(QMenu* menu) override;
    void OnDoubleClick(std::function<void()> handler) override;
    QSystemTrayIcon& Icon() { return *icon_; }

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::function<void()> doubleClick_;
};

using SleepFunction = std::function<void(int milliseconds)>;
void SleepOnThisThread(int milliseconds);

// Makes the icon visible, retrying once a second: a desktop started at log-on may not have its
// notification area ready yet. At most aRetries + 1 attempts; true when the icon shows.
bool ShowTrayIcon(TrayIcon& tray, int aRetries, const SleepFunction& sleep = SleepOnThisThread);

}  // namespace korvitan

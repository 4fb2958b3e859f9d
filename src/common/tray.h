// The notification-area icon behind a small interface, so that start-up can be tested without a
// desktop and without waiting.
#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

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
};

// Wraps a QSystemTrayIcon owned elsewhere (by the main form).
class QtTrayIcon final : public TrayIcon {
public:
    explicit QtTrayIcon(QSystemTrayIcon& icon) : icon_(icon) {}
    void Show() override;
    void Hide() override;

private:
    QSystemTrayIcon& icon_;
};

using SleepFunction = std::function<void(int milliseconds)>;
void SleepOnThisThread(int milliseconds);

// Makes the icon visible, retrying once a second: a desktop started at log-on may not have its
// notification area ready yet. At most aRetries + 1 attempts; true when the icon shows.
bool ShowTrayIcon(TrayIcon& tray, int aRetries, const SleepFunction& sleep = SleepOnThisThread);

}  // namespace korvitan

#include "tray.h"

#include <QSystemTrayIcon>
#include <QThread>

namespace korvitan {

void QtTrayIcon::Show() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) throw TrayUnavailableError("The system tray is not available.");
    icon_.show();
}

void QtTrayIcon::Hide() { icon_.hide(); }

void SleepOnThisThread(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

bool ShowTrayIcon(TrayIcon& tray, int aRetries, const SleepFunction& sleep) {
    for (;;) {
        try {
            tray.Show();
            return true;
        } catch (const TrayUnavailableError&) {
            try {
                tray.Hide();
            } catch (const std::exception&) {  // a failed clean-up must not stop the retries
            }
        }
        if (aRetries <= 0) return false;
        --aRetries;
        sleep(1000);
    }
}

}  // namespace korvitan

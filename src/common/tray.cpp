#include "tray.h"

#include <QSystemTrayIcon>
#include <QThread>

namespace korvitan {

QtTrayIcon::QtTrayIcon(const QIcon& icon) : icon_(std::make_unique<QSystemTrayIcon>(icon)) {
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick && doubleClick_) doubleClick_();
    });
}

QtTrayIcon::~QtTrayIcon() = default;

void QtTrayIcon::Show() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) throw TrayUnavailableError("The system tray is not available.");
    icon_->show();
}

void QtTrayIcon::Hide() { icon_->hide(); }

void QtTrayIcon::SetHint(const QString& hint) {
    QString shown = hint.left(127);
    shown.replace(u'\r', u'\n');
    icon_->setToolTip(shown);
}

void QtTrayIcon::SetMenu(QMenu* menu) { icon_->setContextMenu(menu); }

void QtTrayIcon::OnDoubleClick(std::function<void()> handler) { doubleClick_ = std::move(handler); }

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

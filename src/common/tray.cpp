/*
 * TrayActivation filters the icon's activation reports down to those that open the window.
 * QtTrayIcon wraps QSystemTrayIcon, times each report with its own clock, passes it through that
 * filter and calls the handler set by onActivate. showTrayIcon makes any TrayIcon visible,
 * retrying as needed.
 */
#include "tray.h"

#include <QApplication>
#include <QThread>

namespace korvitan {

TrayActivation::TrayActivation(TrayKind kind, int doubleClickInterval)
    : kind_(kind), doubleClickInterval_(doubleClickInterval) {}

bool TrayActivation::opens(QSystemTrayIcon::ActivationReason reason, qint64 msecs) {
    // Where the tray reports double clicks, a single click opens nothing.
    if (kind_ == TrayKind::ClickAndDoubleClick) return reason == QSystemTrayIcon::DoubleClick;
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return false;
    // Take a 400 ms interval and an opening at 1000: a report at 1300 is dropped, and one at 1500
    // opens. Only an opening moves lastOpened_, so dropped reports do not stretch the window.
    if (lastOpened_ && msecs - *lastOpened_ < doubleClickInterval_) return false;
    lastOpened_ = msecs;
    return true;
}

QtTrayIcon::QtTrayIcon(const QIcon& icon, TrayKind kind)
    : icon_(std::make_unique<QSystemTrayIcon>(icon)), activation_(kind, QApplication::doubleClickInterval()) {
    clock_.start();
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (activation_.opens(reason, clock_.elapsed()) && activate_) activate_();
                     });
}

QtTrayIcon::~QtTrayIcon() = default;

void QtTrayIcon::show() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) throw TrayUnavailableError("The system tray is not available.");
    icon_->show();
}

void QtTrayIcon::hide() { icon_->hide(); }

void QtTrayIcon::setHint(const QString& hint) {
    // The hint is cut before the CR swap; the swap keeps the length.
    QString shown = hint.left(127);
    shown.replace(u'\r', u'\n');
    icon_->setToolTip(shown);
}

void QtTrayIcon::setMenu(QMenu* menu) { icon_->setContextMenu(menu); }

void QtTrayIcon::onActivate(std::function<void()> handler) { activate_ = std::move(handler); }

void sleepOnThisThread(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

bool showTrayIcon(TrayIcon& tray, int retries, const SleepFunction& sleep) {
    for (;;) {
        try {
            tray.show();
            return true;
        } catch (const TrayUnavailableError&) {
            try {
                tray.hide();
            } catch (const std::exception&) {  // a failed clean-up must not stop the retries
            }
        }
        // With retries 2 there are three attempts and two one-second sleeps before false. Only
        // TrayUnavailableError is caught; any other exception leaves the loop.
        if (retries <= 0) return false;
        --retries;
        sleep(1000);
    }
}

}  // namespace korvitan

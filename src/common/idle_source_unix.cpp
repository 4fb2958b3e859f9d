// The X server's idle time (MIT-SCREEN-SAVER, asked on the toolkit's own connection) and the
// lockers' signals: the freedesktop screen saver on the session bus, and logind's Lock/Unlock of
// our session on the system bus, which every locker that goes through logind triggers.
#include "common/idle_source.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QGuiApplication>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
// Xlib's macros clash with names in Qt's headers and the meta-object code.
#undef Bool
#undef Status
#undef None

namespace korvitan {

namespace {

class UnixIdleSource final : public IdleSource {
    Q_OBJECT
public:
    UnixIdleSource() {
        // qGuiApp is null without a QGuiApplication, and the X11 interface is null outside X11;
        // display_ then stays null and idleSeconds() returns nullopt.
        if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
            display_ = x11->display();
            int event = 0, error = 0;
            // A server without the extension is treated like no display at all, so no queries are
            // sent to it later.
            if (display_ && !XScreenSaverQueryExtension(display_, &event, &error)) display_ = nullptr;
        }
        // Each watcher gives up on its own when its bus or service is absent; locked_ stays false
        // until one of them reports a change.
        watchScreenSaver();
        watchLogind();
    }

    std::optional<double> idleSeconds() const override {
        if (!display_) return std::nullopt;
        // The info struct is allocated on each call and freed below, whether or not the query
        // succeeds.
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        if (!info) return std::nullopt;
        std::optional<double> seconds;
        if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info))
            seconds = static_cast<double>(info->idle) / 1000.0;
        XFree(info);
        return seconds;
    }

    bool isLocked() const override { return locked_; }

private slots:
    void screenSaverActiveChanged(bool active) { setLocked(active); }
    void sessionLocked() { setLocked(true); }
    void sessionUnlocked() { setLocked(false); }

private:
    // Subscribes to ActiveChanged on both paths; a desktop that emits on only one of them is still
    // heard.
    void watchScreenSaver() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        // Desktops register the interface under either path.
        const QString paths[] = {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")};
        for (const QString& path : paths)
            bus.connect(QStringLiteral("org.freedesktop.ScreenSaver"), path,
                        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
                        SLOT(screenSaverActiveChanged(bool)));
    }

    void watchLogind() {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) return;
        const QString service = QStringLiteral("org.freedesktop.login1");
        QDBusInterface manager(service, QStringLiteral("/org/freedesktop/login1"),
                               QStringLiteral("org.freedesktop.login1.Manager"), bus);
        if (!manager.isValid()) return;
        const QDBusReply<QDBusObjectPath> session =
            manager.call(QStringLiteral("GetSessionByPID"), static_cast<quint32>(::getpid()));
        // No logind, or a process outside any session: only the screen saver's signal is left.
        if (!session.isValid()) return;
        const QString path = session.value().path();
        const QString interface = QStringLiteral("org.freedesktop.login1.Session");
        bus.connect(service, path, interface, QStringLiteral("Lock"), this, SLOT(sessionLocked()));
        bus.connect(service, path, interface, QStringLiteral("Unlock"), this, SLOT(sessionUnlocked()));
    }

    // The screen saver and logind may both report the same lock; the check makes lockChanged fire
    // once per real change.
    void setLocked(bool locked) {
        if (locked_ == locked) return;
        locked_ = locked;
        emit lockChanged(locked);
    }

    Display* display_ = nullptr;
    bool locked_ = false;
};

}  // namespace

// The object is returned even when no service was found; it then reports no idle time and never
// locked.
std::unique_ptr<IdleSource> createSystemIdleSource() { return std::make_unique<UnixIdleSource>(); }

}  // namespace korvitan

#include "idle_source_unix.moc"

// How long the user has left the keyboard and mouse alone, and whether the screen is locked:
// behind a small interface, so the absence logic runs on a fake in tests. One file per platform.
#pragma once

#include <QObject>

#include <memory>
#include <optional>

namespace korvitan {

class IdleSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Seconds since the last keyboard or mouse input; nullopt where the desktop does not tell
    // (a Wayland session without XWayland, a display without the screen-saver extension).
    virtual std::optional<double> idleSeconds() const = 0;
    virtual bool isLocked() const = 0;

signals:
    void lockChanged(bool locked);
};

// The desktop's own: X11's screen-saver extension and the lock signals on D-Bus on Linux, the last
// input time and the session notifications on Windows. Services that are missing are left out.
std::unique_ptr<IdleSource> createSystemIdleSource();

}  // namespace korvitan

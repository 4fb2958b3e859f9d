// Windows: the last input time of the session (GetLastInputInfo) and the session's lock and unlock
// notifications, sent to a message-only window of our own and read by a native event filter.
#include "common/idle_source.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>
#include <wtsapi32.h>

namespace korvitan {

namespace {

class WindowsIdleSource final : public IdleSource, public QAbstractNativeEventFilter {
public:
    WindowsIdleSource() {
        window_ = CreateWindowExW(0, L"STATIC", L"korvitan-session", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (window_ && WTSRegisterSessionNotification(window_, NOTIFY_FOR_THIS_SESSION)) {
            registered_ = true;
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
    }

    ~WindowsIdleSource() override {
        if (registered_) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
            WTSUnRegisterSessionNotification(window_);
        }
        if (window_) DestroyWindow(window_);
    }

    std::optional<double> idleSeconds() const override {
        LASTINPUTINFO info{};
        info.cbSize = sizeof(info);
        if (!GetLastInputInfo(&info)) return std::nullopt;
        // Both are 32-bit millisecond ticks: the unsigned difference survives their wrap-around.
        const DWORD idle = GetTickCount() - info.dwTime;
        return static_cast<double>(idle) / 1000.0;
    }

    bool isLocked() const override { return locked_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->hwnd != window_ || msg->message != WM_WTSSESSION_CHANGE) return false;
        if (msg->wParam == WTS_SESSION_LOCK) setLocked(true);
        if (msg->wParam == WTS_SESSION_UNLOCK) setLocked(false);
        return false;
    }

private:
    void setLocked(bool locked) {
        if (locked_ == locked) return;
        locked_ = locked;
        emit lockChanged(locked);
    }

    HWND window_ = nullptr;
    bool registered_ = false;
    bool locked_ = false;
};

}  // namespace

std::unique_ptr<IdleSource> createSystemIdleSource() { return std::make_unique<WindowsIdleSource>(); }

}  // namespace korvitan

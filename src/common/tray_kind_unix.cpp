// Qt picks its StatusNotifierItem icon over the XEmbed one when a StatusNotifierWatcher on the
// session bus has a host registered; the same question, asked the same way, tells which we got.
#include <QDBusConnection>
#include <QDBusInterface>

#include "common/tray.h"

namespace korvitan {

TrayKind currentTrayKind() {
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    const QDBusInterface host(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher,
                              QDBusConnection::sessionBus());
    return host.isValid() && host.property("IsStatusNotifierHostRegistered").toBool() ? TrayKind::ActivationOnly
                                                                                       : TrayKind::ClickAndDoubleClick;
}

}  // namespace korvitan

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/appicon.h"
#include "common/tray.h"
#include "common/version.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the program lives in the tray, not in a window
    korvitan::SetApplicationTitle(korvitan::DefaultApplicationTitle());
    QApplication::setApplicationDisplayName(korvitan::ApplicationTitle());
    QApplication::setWindowIcon(korvitan::AppIcon());

    QSystemTrayIcon trayIcon(korvitan::AppIcon());
    QMenu menu;
    QAction* quit = menu.addAction(QStringLiteral("Ukončit"));
    QObject::connect(quit, &QAction::triggered, &app, &QApplication::quit);
    trayIcon.setContextMenu(&menu);
    trayIcon.setToolTip(korvitan::ApplicationTitle());

    korvitan::QtTrayIcon tray(trayIcon);
    if (!korvitan::ShowTrayIcon(tray, 30)) return 0;  // no notification area: end without a message
    return QApplication::exec();
}

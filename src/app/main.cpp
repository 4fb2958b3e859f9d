#include <QApplication>

#include "app/appicon.h"
#include "app/main_form.h"
#include "app/task_entry.h"
#include "common/clock.h"
#include "common/tray.h"
#include "common/version.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the program lives in the tray, not in a window
    korvitan::SetApplicationTitle(korvitan::DefaultApplicationTitle());
    QApplication::setApplicationName(QStringLiteral("korvitan"));
    QApplication::setWindowIcon(korvitan::AppIcon());

    korvitan::SystemClock clock;
    korvitan::QtTrayIcon tray(korvitan::AppIcon());
    korvitan::app::TaskEntryForm taskEntry;
    korvitan::app::TfrKorvitanMainForm mainForm(korvitan::app::DefaultServices(tray, clock, taskEntry));
    QObject::connect(&mainForm, &korvitan::app::TfrKorvitanMainForm::Closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    return QApplication::exec();
}

#include <QApplication>

#include <cstdlib>

#include "app/appicon.h"
#include "app/main_form.h"
#include "app/task_entry.h"
#include "app/termination_signals.h"
#include "common/clock.h"
#include "common/tray.h"
#include "common/version.h"

namespace {

korvitan::app::TfrKorvitanMainForm* gMainForm = nullptr;

// The windowing system's link can break under the program (the X server ends at log-off), and
// the toolkit then calls exit() from inside the event loop: the running task still gets its
// closing row on the way out.
void closeOnExit() {
    if (gMainForm) gMainForm->CloseForm();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the program lives in the tray, not in a window
    korvitan::SetApplicationTitle(korvitan::DefaultApplicationTitle());
    QApplication::setApplicationName(QStringLiteral("korvitan"));
    const QIcon icon = korvitan::AppIcon();  // one set of pixmaps for the windows and the tray
    QApplication::setWindowIcon(icon);

    korvitan::SystemClock clock;
    korvitan::QtTrayIcon tray(icon);
    korvitan::app::TaskEntryForm taskEntry;
    korvitan::app::TfrKorvitanMainForm mainForm(korvitan::app::DefaultServices(tray, clock, taskEntry));
    QObject::connect(&mainForm, &korvitan::app::TfrKorvitanMainForm::Closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    // Shutdown, log-off, Ctrl+C and a session manager's quit end the program as "Ukončit" does.
    korvitan::app::TerminationSignals endSignals;
    QObject::connect(&endSignals, &korvitan::app::TerminationSignals::received, &mainForm,
                     &korvitan::app::TfrKorvitanMainForm::CloseForm);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &mainForm, &korvitan::app::TfrKorvitanMainForm::CloseForm);
    gMainForm = &mainForm;
    std::atexit(closeOnExit);

    const int result = QApplication::exec();
    gMainForm = nullptr;
    return result;
}

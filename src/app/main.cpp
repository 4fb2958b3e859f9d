#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/appicon.h"
#include "app/guarded_application.h"
#include "app/main_form.h"
#include "app/task_entry.h"
#include "app/termination_signals.h"
#include "common/clock.h"
#include "common/idle_source.h"
#include "common/tray.h"
#include "common/version.h"
#include "db/error_text.h"

namespace {

korvitan::app::MainForm* mainFormInstance = nullptr;

// The windowing system's link can break under the program (the X server ends at log-off), and
// the toolkit then calls exit() from inside the event loop: the running task still gets its
// closing row on the way out.
void closeOnExit() {
    if (mainFormInstance) mainFormInstance->closeForm();
}

constexpr const char* kUsage =
    "Použití: korvitan [/L jméno /P heslo] [/N]\n"
    "Evidence pracovních úkolů ze systémové lišty do databáze SQL Serveru.\n"
    "\n"
    "  /L jméno    přihlašovací jméno SQL; s /P se program přihlásí bez dialogu\n"
    "  /P heslo    heslo k /L\n"
    "  /N          spustit v liště bez formuláře pro zadání úkolu\n"
    "  --help      vypsat tento návod a skončit\n"
    "  --version   vypsat verzi a skončit\n"
    "\n"
    "Přepínač lze psát /L hodnota, -L hodnota i /Lhodnota, písmena malá i velká.\n"
    "Server a databázi určuje soubor Korvitan.ini vedle programu, oddíl [Pripojeni],\n"
    "klíče Server, DBName a Driver. Podrobnosti: man korvitan\n";

// --help and --version as the first argument (where no value of /L or /P can stand) answer on
// stdout without a display or a database: they are asked from terminals and package checks.
bool answerInfoSwitch(int argc, char* argv[]) {
    if (argc < 2) return false;
    const char* arg = argv[1];
    if (std::strcmp(arg, "--version") == 0) {
        std::printf("korvitan %d.%d\n", korvitan::kVersionMajor, korvitan::kVersionMinor);
        return true;
    }
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "/?") == 0) {
        std::fputs(kUsage, stdout);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (answerInfoSwitch(argc, argv)) return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;

    korvitan::app::GuardedApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the program lives in the tray, not in a window
    korvitan::setApplicationTitle(korvitan::defaultApplicationTitle());
    QApplication::setApplicationName(QStringLiteral("korvitan"));
    const QIcon icon = korvitan::appIcon();  // one set of pixmaps for the windows and the tray
    QApplication::setWindowIcon(icon);

    korvitan::SystemClock clock;
    korvitan::QtTrayIcon tray(icon);
    korvitan::app::TaskEntryForm taskEntry;
    const std::unique_ptr<korvitan::IdleSource> idle = korvitan::createSystemIdleSource();
    korvitan::app::MainFormServices services = korvitan::app::defaultServices(tray, clock, taskEntry);
    services.idle = idle.get();
    korvitan::app::MainForm mainForm(std::move(services));
    QObject::connect(&mainForm, &korvitan::app::MainForm::closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    // Shutdown, log-off, Ctrl+C and a session manager's quit end the program as "Ukončit" does.
    korvitan::app::TerminationSignals endSignals;
    QObject::connect(&endSignals, &korvitan::app::TerminationSignals::received, &mainForm,
                     &korvitan::app::MainForm::closeForm);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &mainForm, &korvitan::app::MainForm::closeForm);
    app.setErrorHandling(
        [&mainForm](const std::exception_ptr& error) {
            return korvitan::db::userErrorText(error, mainForm.session());
        },
        [](const QString& text) {
            korvitan::messageDlgCZ(text, korvitan::MessageType::Error, korvitan::MessageButton::OK);
        });
    mainFormInstance = &mainForm;
    std::atexit(closeOnExit);

    const int result = QApplication::exec();
    mainFormInstance = nullptr;
    return result;
}

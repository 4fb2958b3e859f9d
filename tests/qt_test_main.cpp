// main() for tests that need a QApplication. Test discovery runs the binary at build time, so the
// offscreen platform is chosen here when nothing else was asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "state_home.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {  // Qt wants one, private to the user
        const QString dir = QDir::temp().filePath(QStringLiteral("korvitan-tests-runtime"));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);  // the user's own settings stay out of reach
    const korvitan::test::ScopedStateHome stateHome;  // and so does the running task's record
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

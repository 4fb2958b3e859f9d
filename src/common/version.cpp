/*
 * Keeps the application title in a function-local static behind a mutex, so any thread can read it
 * while start-up sets it. Also formats the version text from the version constants.
 */
#include "version.h"

#include <QMutex>

namespace korvitan {

namespace {
QMutex titleMutex;
QString& titleStorage() {
    static QString title;
    return title;
}
}  // namespace

QString getVersionText() { return QStringLiteral("v%1.%2").arg(kVersionMajor).arg(kVersionMinor); }

QString applicationTitle() {
    QMutexLocker lock(&titleMutex);
    return titleStorage();
}

void setApplicationTitle(const QString& title) {
    QMutexLocker lock(&titleMutex);
    titleStorage() = title;
}

QString defaultApplicationTitle() { return QStringLiteral("Korvitan - morvadel ") + getVersionText(); }

}  // namespace korvitan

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

QString GetVersionText() { return QStringLiteral("v%1.%2").arg(kVersionMajor).arg(kVersionMinor); }

QString ApplicationTitle() {
    QMutexLocker lock(&titleMutex);
    return titleStorage();
}

void SetApplicationTitle(const QString& title) {
    QMutexLocker lock(&titleMutex);
    titleStorage() = title;
}

QString DefaultApplicationTitle() { return QStringLiteral("Korvitan - morvadel ") + GetVersionText(); }

}  // namespace korvitan

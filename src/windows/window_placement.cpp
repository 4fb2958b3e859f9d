/*
 * Keeps a window's place per user in an INI file and puts it back on the screens present now.
 * placementKey builds a case-insensitive key, and WindowPlacement stores the frame rectangle and
 * inner size under the group "window/key". restorePlace loads that place, fits the frame into the
 * available screen areas with fitIntoAreas, and shrinks the inner size by whatever the frame lost.
 */
#include "window_placement.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace korvitan::windows {

QString localSettingsFile() {
    // AppConfigLocation is ~/.config/<application> on Linux and the local, not the roaming,
    // AppData folder on Windows.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("window_places.ini"));
}

QString placementKey(const QString& server, const QString& database, const QString& login) {
    // Percent-encoded: a slash or backslash (as in "server\instance") would split the key into groups.
    const auto part = [](const QString& s) {
        // Trimmed and lowercased before encoding, so login "Demo", server "srv\inst" and database
        // "Db" give "demo@srv%5Cinst:db".
        return QString::fromLatin1(QUrl::toPercentEncoding(s.trimmed().toLower()));
    };
    return part(login) + u'@' + part(server) + u':' + part(database);
}

QRect fitIntoAreas(const QRect& rect, const QList<QRect>& areas) {
    if (areas.isEmpty()) return rect;
    const QRect* best = &areas.front();
    // Starting below zero lets the first area win even when no area overlaps, since its zero
    // overlap still beats -1; later areas replace it only with a strictly larger overlap.
    qint64 bestOverlap = -1;
    for (const QRect& area : areas) {
        if (area.contains(rect)) return rect;
        const QRect overlap = area.intersected(rect);
        // The product is taken in 64 bits so large rectangles cannot overflow int.
        const qint64 size = overlap.isEmpty() ? 0 : qint64{overlap.width()} * overlap.height();
        if (size > bestOverlap) {
            bestOverlap = size;
            best = &area;
        }
    }
    // The size is bounded first so that each clamp's upper limit never falls below its lower one;
    // for an area at x 0 that is 1920 wide, a 400-wide rect at x 1800 moves to x 1520.
    const QSize size = rect.size().boundedTo(best->size());
    const int x = std::clamp(rect.x(), best->left(), best->left() + best->width() - size.width());
    const int y = std::clamp(rect.y(), best->top(), best->top() + best->height() - size.height());
    return {QPoint(x, y), size};
}

QList<QRect> availableScreenAreas() {
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr) areas << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas << screen->availableGeometry();
    return areas;
}

WindowPlacement::WindowPlacement(QString fileName, QString window, QString key)
    : fileName_(std::move(fileName)), group_(window + u'/' + key) {}

std::optional<WindowPlace> WindowPlacement::load() const {
    QSettings settings(fileName_, QSettings::IniFormat);
    settings.beginGroup(group_);
    const WindowPlace place{settings.value(QStringLiteral("frame")).toRect(),
                            settings.value(QStringLiteral("size")).toSize()};
    // Absent keys read as an empty rect or size, so a window never saved loads as nothing.
    if (place.frame.isEmpty() || place.size.isEmpty()) return std::nullopt;
    return place;
}

void WindowPlacement::save(const WindowPlace& place) const {
    QSettings settings(fileName_, QSettings::IniFormat);
    settings.beginGroup(group_);
    settings.setValue(QStringLiteral("frame"), place.frame);
    settings.setValue(QStringLiteral("size"), place.size);
}

void restorePlace(QWidget& window, const WindowPlacement& placement) {
    const std::optional<WindowPlace> saved = placement.load();
    if (!saved) return;
    const QRect frame = fitIntoAreas(saved->frame, availableScreenAreas());
    // What the frame had to lose, the inside loses.
    window.resize(saved->size - (saved->frame.size() - frame.size()));
    window.move(frame.topLeft());
}

void savePlace(const QWidget& window, const WindowPlacement& placement) {
    placement.save({window.frameGeometry(), window.size()});
}

}  // namespace korvitan::windows

// Where a window was left on this computer, kept per user in a settings file of the user's own
// (not in the database: a place only makes sense on the screens it was chosen on).
#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

namespace korvitan::windows {

// The user's local settings file: beside the other per-user settings of the system, not roaming.
QString localSettingsFile();

// The key of one user's places: the login on one server's database, without regard to case as the
// server compares them.
QString placementKey(const QString& server, const QString& database, const QString& login);

// rect when it lies wholly inside one of the areas; otherwise moved, and shrunk if it is larger,
// into the area it overlaps most, or into the first when it overlaps none. No areas: rect.
QRect fitIntoAreas(const QRect& rect, const QList<QRect>& areas);

// The available areas of the screens (without panels and docks), the primary screen's first.
QList<QRect> availableScreenAreas();

// Where a window's frame lies, and the size of what is inside it.
struct WindowPlace {
    QRect frame;
    QSize size;
};

// One window's place under a key in a settings file.
class WindowPlacement {
public:
    WindowPlacement(QString fileName, QString window, QString key);
    std::optional<WindowPlace> load() const;
    void save(const WindowPlace& place) const;

private:
    QString fileName_;
    QString group_;
};

// Puts a window where it was left, moved into the screens' available area when that place lies
// outside it now; nothing when no place was kept.
void restorePlace(QWidget& window, const WindowPlacement& placement);
void savePlace(const QWidget& window, const WindowPlacement& placement);

}  // namespace korvitan::windows

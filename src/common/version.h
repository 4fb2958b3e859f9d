#pragma once

#include <QString>

namespace korvitan {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 7;

// "v1.7"
QString getVersionText();

// The application title shown in captions, the tray hint and message boxes, and reported to the
// database server as the application name. Set once at start-up; empty until then.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// "Korvitan - morvadel v1.7"
QString defaultApplicationTitle();

}  // namespace korvitan

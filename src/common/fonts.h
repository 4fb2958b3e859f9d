// The typeface the program's windows are drawn in, at a size in pixels.
#pragma once

#include <QFont>

namespace korvitan {

inline QFont tahoma(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace korvitan

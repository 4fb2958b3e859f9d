#pragma once

#include <QIcon>

namespace korvitan {

// The program's icon: a stopwatch face, drawn so the program needs no image files.
QIcon appIcon();

}  // namespace korvitan

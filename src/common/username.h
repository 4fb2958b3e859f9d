#pragma once

#include <QString>

namespace korvitan {

// The operating system's name of the user running this process; empty when it cannot be found.
QString getWinUserName();

}  // namespace korvitan

// The Windows notification area reports clicks and double clicks apart.
#include "common/tray.h"

namespace korvitan {

TrayKind currentTrayKind() { return TrayKind::ClickAndDoubleClick; }

}  // namespace korvitan

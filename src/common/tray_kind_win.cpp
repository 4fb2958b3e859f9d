// The Windows notification area reports clicks and double clicks apart.
#include "common/tray.h"

namespace korvitan {

TrayKind CurrentTrayKind() { return TrayKind::ClickAndDoubleClick; }

}  // namespace korvitan

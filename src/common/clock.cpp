#include "clock.h"

namespace korvitan {

TDateTime SystemClock::Now() const { return FromQDateTime(QDateTime::currentDateTime()); }

}  // namespace korvitan

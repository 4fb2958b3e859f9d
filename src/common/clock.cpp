/*
 * Reads the workstation's local time as a day-count DateTime.
 */
#include "clock.h"

namespace korvitan {

DateTime SystemClock::now() const { return fromQDateTime(QDateTime::currentDateTime()); }

}  // namespace korvitan

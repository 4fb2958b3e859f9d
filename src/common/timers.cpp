/*
 * Keeps a settings-driven timer running only while its interval is positive.
 */
#include "timers.h"

#include <QTimer>

namespace korvitan {

void armIfSet(QTimer& timer) {
    if (timer.interval() <= 0)
        timer.stop();
    else if (!timer.isActive())
        timer.start();
}

}  // namespace korvitan

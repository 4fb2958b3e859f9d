// Timers whose interval comes from the user's settings, where 0 means "never".
#pragma once

class QTimer;

namespace korvitan {

// Starts the timer when its interval is positive and it is not running yet (a running timer keeps
// its count); stops it otherwise. Qt fires a zero-interval timer at every pass of the event loop,
// so such a timer must never run.
void armIfSet(QTimer& timer);

}  // namespace korvitan

#pragma once

#include <QtGlobal>

namespace korvitan::db {

// The operating system's id of the calling thread; never 0.
quint32 currentThreadId();

}  // namespace korvitan::db

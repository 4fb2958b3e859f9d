#pragma once

#include <QtGlobal>

namespace korvitan::db {

// The operating system's id of the calling thread; never 0.
quint32 CurrentThreadId();

}  // namespace korvitan::db

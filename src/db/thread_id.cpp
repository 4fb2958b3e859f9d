/*
 * Returns the calling thread's system id: GetCurrentThreadId on Windows, the gettid system call
 * elsewhere.
 */
#include "thread_id.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace korvitan::db {

quint32 currentThreadId() {
#ifdef _WIN32
    return static_cast<quint32>(GetCurrentThreadId());
#else
    return static_cast<quint32>(syscall(SYS_gettid));
#endif
}

}  // namespace korvitan::db

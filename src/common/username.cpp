/*
 * Looks up the name of the process's effective user: GetUserNameW on Windows, the
 * password-database entry for geteuid elsewhere. Any failure yields an empty string.
 */
#include "username.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace korvitan {

QString getWinUserName() {
#ifdef _WIN32
    wchar_t buffer[256];
    DWORD size = 255;
    if (!GetUserNameW(buffer, &size) || size == 0) return {};
    return QString::fromWCharArray(buffer, static_cast<qsizetype>(size) - 1);  // size counts the NUL
#else
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, and 16384 bytes are used then.
    std::vector<char> buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return QString::fromLocal8Bit(found->pw_name);
#endif
}

}  // namespace korvitan

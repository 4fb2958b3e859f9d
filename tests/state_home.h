// The user's state folder (where the running task's record lives) pointed at a fresh temporary
// folder for the object's lifetime, so that no test writes into the real home or reads another
// test's record.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace korvitan::test {

class ScopedStateHome {
public:
    ScopedStateHome() : wasSet_(qEnvironmentVariableIsSet(kVariable)), saved_(qgetenv(kVariable)) {
        qputenv(kVariable, dir_.path().toLocal8Bit());
    }
    ~ScopedStateHome() {
        if (wasSet_)
            qputenv(kVariable, saved_);
        else
            qunsetenv(kVariable);
    }
    ScopedStateHome(const ScopedStateHome&) = delete;
    ScopedStateHome& operator=(const ScopedStateHome&) = delete;

    QString path() const { return dir_.path(); }

private:
#ifdef Q_OS_WIN
    static constexpr const char* kVariable = "LOCALAPPDATA";
#else
    static constexpr const char* kVariable = "XDG_STATE_HOME";
#endif
    QTemporaryDir dir_;
    bool wasSet_;
    QByteArray saved_;
};

}  // namespace korvitan::test

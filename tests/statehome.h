#pragma once
// A state folder of the test's own while it lives: XDG_STATE_HOME points
// at a new temporary folder (where the editor keeps its recovery data),
// and the old value comes back afterwards.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace testutil {

class PrivateStateHome {
public:
    PrivateStateHome() : m_old(qgetenv("XDG_STATE_HOME")), m_had(qEnvironmentVariableIsSet("XDG_STATE_HOME"))
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.path()));
    }
    ~PrivateStateHome()
    {
        if (m_had)
            qputenv("XDG_STATE_HOME", m_old);
        else
            qunsetenv("XDG_STATE_HOME");
    }
    PrivateStateHome(const PrivateStateHome&) = delete;
    PrivateStateHome& operator=(const PrivateStateHome&) = delete;

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    bool m_had;
};

} // namespace testutil

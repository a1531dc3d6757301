#pragma once
// A home folder of the test's own while it lives: HOME points at a new
// temporary folder (with a "Pictures" folder in it when asked), so the
// folders the program offers by default are the test's, and the old HOME
// comes back afterwards.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace testutil {

class PrivateHome {
public:
    explicit PrivateHome(bool withPictures = true) : m_old(qgetenv("HOME")), m_hadHome(qEnvironmentVariableIsSet("HOME"))
    {
        if (withPictures)
            QDir(m_dir.path()).mkpath(QStringLiteral("Pictures"));
        qputenv("HOME", QFile::encodeName(path()));
    }
    ~PrivateHome()
    {
        if (m_hadHome)
            qputenv("HOME", m_old);
        else
            qunsetenv("HOME");
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    // The home folder, and the pictures folder, each with a trailing "/".
    QString path() const { return QDir(m_dir.path()).canonicalPath() + QChar('/'); }
    QString pictures() const { return path() + QStringLiteral("Pictures/"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    bool m_hadHome;
};

} // namespace testutil

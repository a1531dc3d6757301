/*
 * Finds read-only data by looking first in the program's folder and then in ../share/lumivox
 * beside it, with every lookup built from the same two-folder list. It also reads the soundfont
 * list and gathers the window icon from whichever folder holds the icons.
 */
#include "platform/datafolder.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

QStringList DataFolders(const QString& programFolder)
{
    QString own = programFolder;
    if (own.isEmpty())
        own = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    own = IncludeTrailingPathDelimiter(toNativeSeparators(own));
    // cleanPath resolves the ".." and drops the trailing slash, so the slash is added back:
    // /opt/x/bin/ gives /opt/x/share/lumivox/.
    const QString shared = QDir::cleanPath(own + QStringLiteral("../share/lumivox")) + QChar('/');
    return {own, shared};
}

QString DataFolder(const QString& entry, const QString& programFolder)
{
    const QStringList folders = DataFolders(programFolder);
    for (const QString& folder : folders) {
        if (QFileInfo::exists(folder + entry))
            return folder;
    }
    return folders.front();
}

QString DataFile(const QString& entry, const QString& programFolder)
{
    return DataFolder(entry, programFolder) + entry;
}

QStringList ReadSoundFontList(const QString& listFile)
{
    QStringList found;
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return found;
    const QString base = QFileInfo(listFile).absolutePath() + QChar('/');
    // A list is a few lines; anything longer is not one.
    const QByteArray text = file.read(64 * 1024);
    for (const QByteArray& raw : text.split('\n')) {
        QString line = QString::fromUtf8(raw);
        const qsizetype hash = line.indexOf(QChar('#'));
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Relative names resolve against the list's own absolute folder, not the current folder.
        const QString path = QDir::isAbsolutePath(line) ? line : base + line;
        if (QFileInfo(path).isFile())
            found << QDir::cleanPath(path);
    }
    return found;
}

QIcon ProgramIcon(const QString& programFolder)
{
    const QDir icons(DataFolder(QStringLiteral("icons"), programFolder) + QStringLiteral("icons"));
    QIcon icon;
    for (const QString& name : icons.entryList({QStringLiteral("lumivox-*.png")}, QDir::Files))
        icon.addFile(icons.filePath(name));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("lumivox"));
    return icon;
}

} // namespace platform

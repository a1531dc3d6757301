/*
 * Chooses the folder a file dialog starts in for each kind of file. It first tries the folder
 * stored in the settings' "Ordner" section under the kind's key, as long as it is still a folder.
 * Otherwise it uses the pictures folder or the home folder. RememberFolder stores the absolute,
 * cleaned folder of whatever path it is given, with a trailing separator.
 */
#include "platform/userfolders.h"

#include "platform/paths.h"
#include "platform/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {
const QString kSection = QStringLiteral("Ordner");

// Other maps to an empty key, which makes both RememberedFolder and RememberFolder do nothing.
QString keyOf(FileKind kind)
{
    switch (kind) {
    case FileKind::Shows: return QStringLiteral("SlideShows");
    case FileKind::Pictures: return QStringLiteral("Bilder");
    case FileKind::Sounds: return QStringLiteral("Sounds");
    case FileKind::Videos: return QStringLiteral("Videos");
    case FileKind::Exports: return QStringLiteral("Export");
    case FileKind::Palettes: return QStringLiteral("Paletten");
    case FileKind::Other: break;
    }
    return {};
}

bool isFolder(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}
} // namespace

QString DefaultFolder(FileKind kind)
{
    if (kind == FileKind::Pictures) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // The pictures location is used only when it exists as a folder; otherwise the home folder
        // is used.
        if (isFolder(pictures))
            return IncludeTrailingPathDelimiter(QDir::cleanPath(pictures));
    }
    return IncludeTrailingPathDelimiter(QDir::homePath());
}

QString RememberedFolder(FileKind kind)
{
    const QString key = keyOf(kind);
    if (key.isEmpty())
        return {};
    const QString folder = Settings::readString(kSection, key, QString());
    // A remembered folder that has since been deleted or renamed gives "", so StartFolder falls
    // back to DefaultFolder.
    return isFolder(folder) ? IncludeTrailingPathDelimiter(folder) : QString();
}

QString StartFolder(FileKind kind)
{
    const QString remembered = RememberedFolder(kind);
    return remembered.isEmpty() ? DefaultFolder(kind) : remembered;
}

void RememberFolder(FileKind kind, const QString& folder)
{
    const QString key = keyOf(kind);
    if (key.isEmpty() || folder.isEmpty())
        return;
    const QFileInfo info(folder);
    // A file, or a path that does not exist, gives its containing folder, e.g. "/home/a/pic.jpg"
    // gives "/home/a".
    const QString path = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    Settings::writeString(kSection, key, IncludeTrailingPathDelimiter(QDir::cleanPath(path)));
}

} // namespace platform

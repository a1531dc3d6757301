/*
 * Splits and rebuilds file names by scanning from the end for either separator, and decides where
 * the program writes its own data files. extensionStart stops at the first separator it meets, so
 * a dot in a folder name never counts as an extension. The two-argument WritableDataFile decides
 * whether the program folder may be written and hands that to the three-argument form. The
 * three-argument form falls back to a per-user data folder named after the settings' organisation
 * and application.
 */
#include "platform/paths.h"

#include "platform/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {
// Index of the last '/' or '\', or -1. Callers add one, so a name without a separator gives
// left(0) = "" and mid(0) = the whole name.
qsizetype lastDelimiter(const QString& name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (isPathDelimiter(name[i]))
            return i;
    }
    return -1;
}

// E.g. "dir/pic.jpg" gives 7 and "a.b/c" gives -1. The leading dot of ".hidden" counts, giving 0.
qsizetype extensionStart(const QString& name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name[i] == QChar('.'))
            return i;
        if (isPathDelimiter(name[i]))
            break;
    }
    return -1;
}
} // namespace

bool isPathDelimiter(QChar c)
{
    return c == QChar('/') || c == QChar('\\');
}

QString ExtractFilePath(const QString& fileName)
{
    return fileName.left(lastDelimiter(fileName) + 1);
}

QString ExtractFileName(const QString& fileName)
{
    return fileName.mid(lastDelimiter(fileName) + 1);
}

QString ExtractFileExt(const QString& fileName)
{
    const qsizetype dot = extensionStart(fileName);
    return dot < 0 ? QString() : fileName.mid(dot);
}

QString ChangeFileExt(const QString& fileName, const QString& ext)
{
    const qsizetype dot = extensionStart(fileName);
    // E.g. ("pic.jpg", ".png") gives "pic.png"; a name without an extension gets ext appended.
    return (dot < 0 ? fileName : fileName.left(dot)) + ext;
}

QString IncludeTrailingPathDelimiter(const QString& folder)
{
    // An empty folder stays empty instead of becoming "/".
    if (folder.isEmpty() || isPathDelimiter(folder.back()))
        return folder;
    return folder + PathDelim;
}

QString toNativeSeparators(const QString& fileName)
{
    QString result = fileName;
    // Only backslashes change, and PathDelim is '/', so the result is the same on every platform.
    result.replace(QChar('\\'), PathDelim);
    return result;
}

QString WritableDataFile(const QString& programFolder, const QString& name, bool programFolderWritable)
{
    if (programFolderWritable)
        return IncludeTrailingPathDelimiter(programFolder) + name;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QChar('/') + Settings::organisation() + QChar('/') + Settings::application();
    // mkpath creates every missing level of the folder.
    QDir().mkpath(folder);
    return IncludeTrailingPathDelimiter(folder) + name;
}

QString WritableDataFile(const QString& programFolder, const QString& name)
{
    // An installed program (share/lumivox beside its bin folder) never
    // writes into its own folder, even when it could (run as root).
    const bool installed = QFileInfo(QDir(programFolder).filePath(QStringLiteral("../share/lumivox"))).isDir();
    // The program folder is used only when the program is not installed and the folder itself is
    // writable.
    return WritableDataFile(programFolder, name, !installed && QFileInfo(programFolder).isWritable());
}

} // namespace platform

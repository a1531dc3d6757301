#pragma once
// Where the program's read-only data lives: the web album designs, the list
// of soundfonts to try and the icons. In the build tree they sit beside the
// program; an installed program finds them in share/lumivox beside its bin
// folder. Both are asked in that order, by the same code.
//
// Files the program writes never go here (see WritableDataFile in
// platform/paths.h).

#include <QIcon>
#include <QString>
#include <QStringList>

namespace platform {

// The folders looked in for read-only data, each with a trailing "/":
// programFolder itself, then programFolder/../share/lumivox/ (cleaned).
// An empty programFolder stands for the running program's folder.
QStringList DataFolders(const QString& programFolder = QString());

// The first of DataFolders(programFolder) that holds entry (a file or a
// folder, relative), with a trailing "/". When none holds it, the program's
// own folder, so a message about a missing file names the place it was
// looked for first.
QString DataFolder(const QString& entry, const QString& programFolder = QString());

// DataFolder(entry, programFolder) + entry.
QString DataFile(const QString& entry, const QString& programFolder = QString());

// The soundfont list: one file name a line, absolute or relative to the
// list's folder; "#" starts a comment. The names that exist as files, in
// the list's order.
QStringList ReadSoundFontList(const QString& listFile);

// The programs' window icon, in every size the "icons" data folder holds
// (falling back to the icon theme's "lumivox").
QIcon ProgramIcon(const QString& programFolder = QString());

} // namespace platform

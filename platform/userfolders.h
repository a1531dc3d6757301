#pragma once
// Where the file dialogs and the picture browser start. Each kind of file
// has a folder of its own: the one the user last took such a file from
// (kept in the settings store, section "Ordner"), else a folder of the
// user's: the pictures folder for pictures, the home folder for the rest.
// The program's own folder is never offered: installed, it is /usr/bin.

#include <QString>

namespace platform {

enum class FileKind {
    Other,    // remembers nothing; starts in the home folder
    Shows,    // show files (.sli), opened and saved
    Pictures, // pictures opened, added or saved
    Sounds,   // slide sounds, music, sound tracks
    Videos,   // the video export's target
    Exports,  // the web album's overview page, the distributed show
    Palettes, // palette files of the image editor
};

// The user's folder for the kind (with a trailing "/"): the pictures
// folder for pictures when it exists, the home folder otherwise.
QString DefaultFolder(FileKind kind);
// The folder remembered for the kind (with a trailing "/"), or "" when
// none is remembered or it is no longer a folder.
QString RememberedFolder(FileKind kind);
// RememberedFolder, else DefaultFolder.
QString StartFolder(FileKind kind);
// Remembers folder (an existing folder or a file's folder part) for the
// kind; Other remembers nothing.
void RememberFolder(FileKind kind, const QString& folder);

} // namespace platform

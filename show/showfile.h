#pragma once
// The show file (.sli): the show settings, every slide's settings and every
// slide's picture as an encoded JPEG or GIF file, so a show plays from its
// file alone. Slides' zooms follow the last slide in an extension block
// (see show/showfields.h), which a show without a zoom does not have.
//
// Both directions are all or nothing. Saving writes a new file beside the
// target and puts it in place only when the whole show is written, so a
// failed save leaves the previous file as it was (only in a folder that
// forbids new files is an existing show written over in place). Opening reads the whole
// file into a new list and swaps it in only when everything was read, so a
// damaged file leaves the show in memory untouched.

#include "show/slide.h"

#include <QObject>
#include <QString>

#include <functional>

namespace show {

// The file's first 19 bytes.
inline constexpr char kShowMagic[] = "KOR-VAN Lumivox 3.0";

// Writes the whole show to path. namesOnly stores every path as a bare file
// name (for passing the show on). On success the show's file name becomes
// path; on failure a German message was shown and nothing changed.
//
// The pictures that need encoding are encoded on every core while this
// thread writes the file in slide order. Progress goes to progressWindow
// (may be null) as 0x400 events: 0 once the file is created, then k * 100
// div n once the k-th of the n slides is written. idle (may be empty) runs
// on this thread after every slide and every few milliseconds while a
// picture is still being encoded, so a window can paint; it must not
// change the show, whose pictures other threads are reading meanwhile.
bool SaveFile(ShowDocument& show, const QString& path, bool namesOnly, QObject* progressWindow = nullptr,
              const std::function<void()>& idle = {});

// Replaces the show in memory by the file's content. Load progress of every
// picture goes to progressWindow (may be null) as 0x400 events. On success
// the show's file name becomes path; on failure a German message was shown
// and the show in memory is as it was.
bool OpenFile(ShowDocument& show, const QString& path, QObject* progressWindow = nullptr);

// Makes SaveFile act as in a folder that refuses new files: pictures read
// from the target move into the picture store first. For tests.
void SetSaveInPlaceForTest(bool inPlace);

// The folder a show file name refers to, with a trailing separator: its own
// folder part, or the program's folder for a bare name.
QString ShowFolder(const QString& path);

} // namespace show

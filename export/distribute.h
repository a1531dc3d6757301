#pragma once
// Passing a show on: the show file, written with bare file names, and
// beside it in one folder every file it only refers to (the videos of video
// slides, the slides' sounds, the background music). Pictures travel inside
// the show file.

#include "show/slide.h"

#include <QString>

namespace exports {

// Gathers show into the folder of showFile (made with its parents when
// missing) and writes the show there as showFile. Two different files of
// the same name are both kept: the later one is copied under a free name
// ("meer (2).wav") and the show refers to it by that name. A file that
// cannot be copied is reported and passed over. The show in memory keeps
// its own paths and file name. False when the folder could not be made or
// the show file not written (the user was told).
bool DistributeShow(show::ShowDocument& show, const QString& showFile);

} // namespace exports

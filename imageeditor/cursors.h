#pragma once
// Pictorion's eighteen mouse cursors, numbered as the tools ask for them
// (see CursorNumber in imageeditor/tool.h): 1 "MYSB_DRAGC" ... 18
// "FREESELCM". Each is a 32 x 32 drawing of our own, black with a white
// outline so it shows on dark and light pictures alike; the "P" and "M"
// variants of the wand and the two selections carry a small plus or minus.
// The cursors are drawn once, on first use, and kept for the program's run.

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QString>

namespace imageeditor {

constexpr int PictorionCursorCount = 18;

// The name of cursor number (1..18), as the tools' resources call it;
// empty for any other number.
QString PictorionCursorName(int number);

// Cursor number 1..18; 0 and any other number give the arrow.
QCursor PictorionCursor(int number);

// The drawing of cursor number 1..18 (32 x 32, transparent where the
// picture shows through) and its hot spot; a null image and (0, 0) for any
// other number.
QImage PictorionCursorImage(int number);
QPoint PictorionCursorHotSpot(int number);

// A contact sheet of all eighteen cursors, each enlarged scale times on a
// grey and white ground with its number, name and hot spot (a red dot).
QImage PictorionCursorSheet(int scale = 3);
// Saves the contact sheet as PNG; false when it could not be written.
bool SavePictorionCursorsShot(const QString& path);

} // namespace imageeditor

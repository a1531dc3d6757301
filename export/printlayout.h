#pragma once
// Printing one picture on one page: where on the page it goes (as large as
// the page, or a percentage of it; its aspect kept or not; centred or in
// the top-left corner), the same layout shrunk into the print dialog's
// 190 x 190 preview, the width and height percentages kept in the
// picture's proportion, and the print itself.
//
// Sizes are device pixels of the printer's printable page. Products are
// taken in 64 bits, so pages of high resolution and large pictures cannot
// overflow; a picture or page without extent gives an empty rectangle.

#include "raster/dibrecord.h"

#include <QRect>
#include <QSize>
#include <QString>

class QPrinter;

namespace exports {

struct PrintOptions {
    bool fullPage = true;      // "Seite voll nutzen"; false: "Benutzerdefiniert"
    int widthPercent = 50;     // "Breite in %:", 1..100
    int heightPercent = 50;    // "Höhe in %:", 1..100
    bool keepAspect = true;    // "Seitenverhältnis beibehalten" (full page only)
    bool centred = true;       // "Zentrierte Ausgabe"
};

// The rectangle the picture is printed into on a page of the given size.
QRect PrintRect(QSize page, QSize picture, const PrintOptions& options);

// The side of the square preview box.
constexpr int kPreviewBox = 190;
// The page as shown in the preview box: its longer side 190, centred.
QRect PreviewPageRect(QSize page);
// The picture's rectangle in the preview box.
QRect PreviewPictureRect(QSize page, QSize picture, const PrintOptions& options);

// The two percentages after one of them was set to value, with the
// picture's proportion kept on the page: the other is derived from it,
// cut to a whole number and kept within 1..100; when the derived value had
// to be clamped, the one that was set is derived back from the clamped one.
// Without a picture or page extent both stay as given.
struct Percentages {
    int width;
    int height;
};
Percentages LinkFromWidth(int width, int height, QSize page, QSize picture);
Percentages LinkFromHeight(int width, int height, QSize page, QSize picture);

enum class PrintOutcome {
    Printed,
    NoPicture,  // the picture holds no pixels; nothing was started
    NotStarted, // the printer refused the document or could not finish it
};

// Prints the whole picture as one page, in the rectangle PrintRect gives
// for the printer's page, under the job title jobTitle. The printer's
// colours are the picture's own; nothing is halftoned. The picture is
// neither changed nor owned.
PrintOutcome PrintPicture(const raster::TDibRecord& picture, QPrinter& printer, const PrintOptions& options,
                          const QString& jobTitle);

} // namespace exports

/*
 * Works out where a picture lands on a printed page and in a square on-screen preview of that
 * page, keeps the width and height percentages in proportion, and prints the picture. PrintRect
 * and PreviewPictureRect share the same steps: fitted chooses the size from the options, then
 * placed puts it at the area's top left or in its middle. An empty page or picture gives an empty
 * rectangle instead of a division by zero.
 */
#include "export/printlayout.h"

#include "platform/gdi.h"
#include "raster/drawdib.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace exports {

namespace {
// Round to nearest, halves to even (the floating-point default).
int roundPercent(int extent, int percent)
{
    // std::nearbyint rounds halves to even in the default rounding mode, so 2.5 becomes 2 and 3.5
    // becomes 4.
    return int(std::nearbyint(double(extent) * percent / 100.0));
}

int clampPercent(double value)
{
    // The clamped value is truncated by the conversion, so 46.9 becomes 46.
    return int(std::clamp(value, 1.0, 100.0));
}

bool hasExtent(QSize s)
{
    return s.width() > 0 && s.height() > 0;
}

// a * b / c for non-negative values, truncated, without 32-bit overflow.
int scaled(int a, int b, int c)
{
    return int(int64_t(a) * b / c);
}

// The picture's rectangle (size only) inside an area of the given size.
QSize fitted(QSize area, QSize picture, const PrintOptions& options)
{
    if (!options.fullPage)
        return {roundPercent(area.width(), options.widthPercent), roundPercent(area.height(), options.heightPercent)};
    if (!options.keepAspect)
        return area;
    const int w = picture.width(), h = picture.height();
    // Example: area 1000 × 800, picture 400 × 300: full width needs 1000 * 300 / 400 = 750 rows,
    // which fit, so the size is 1000 × 750; on a 1000 × 700 area it would be 933 × 700.
    const int heightAtFullWidth = scaled(area.width(), h, w);
    if (area.height() < heightAtFullWidth)
        return {scaled(area.height(), w, h), area.height()};
    return {area.width(), heightAtFullWidth};
}

QRect placed(QRect area, QSize size, bool centred)
{
    if (!centred)
        return {area.topLeft(), size};
    // Halves are truncated, so an odd surplus leaves the extra pixel at the right or bottom; 1000
    // × 750 centred on 1000 × 800 starts at y 25.
    return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
            size.width(), size.height()};
}
} // namespace

QRect PrintRect(QSize page, QSize picture, const PrintOptions& options)
{
    if (!hasExtent(page) || !hasExtent(picture))
        return {};
    return placed(QRect(QPoint(0, 0), page), fitted(page, picture, options), options.centred);
}

QRect PreviewPageRect(QSize page)
{
    if (!hasExtent(page))
        return {};
    // The longer side of the page fills the preview box and the shorter is scaled; a 2000 × 1000
    // page gives a sheet of kPreviewBox × kPreviewBox/2, centred in the box.
    int p = kPreviewBox, q = kPreviewBox;
    if (page.height() < page.width())
        q = scaled(kPreviewBox, page.height(), page.width());
    else
        p = scaled(kPreviewBox, page.width(), page.height());
    return {(kPreviewBox - p) / 2, (kPreviewBox - q) / 2, p, q};
}

QRect PreviewPictureRect(QSize page, QSize picture, const PrintOptions& options)
{
    const QRect sheet = PreviewPageRect(page);
    if (sheet.isEmpty() || !hasExtent(picture))
        return {};
    return placed(sheet, fitted(sheet.size(), picture, options), options.centred);
}

namespace {
// The percentage in the other direction that keeps the picture's
// proportion: from * otherPicture / picture * page / otherPage, in floating
// point, cut.
double linked(int from, int picture, int otherPicture, int page, int otherPage)
{
    // Example: 50 % of the width, picture 400 × 300, page 1000 × 800: 300 * 50 / 400 * 1000 / 800
    // = 46.875, cut to 46 % of the height.
    return std::trunc(double(otherPicture) * from / picture * page / otherPage);
}
} // namespace

Percentages LinkFromWidth(int width, int height, QSize page, QSize picture)
{
    if (!hasExtent(page) || !hasExtent(picture))
        return {width, height};
    const double derived = linked(width, picture.width(), picture.height(), page.width(), page.height());
    Percentages result{width, clampPercent(derived)};
    // When the derived percentage falls outside 1..100, it is clamped and the starting percentage
    // is worked out again from the clamped value, so the pair keeps the proportion as far as the
    // range allows.
    if (derived < 1 || derived > 100)
        result.width = clampPercent(
            linked(result.height, picture.height(), picture.width(), page.height(), page.width()));
    return result;
}

Percentages LinkFromHeight(int width, int height, QSize page, QSize picture)
{
    if (!hasExtent(page) || !hasExtent(picture))
        return {width, height};
    const double derived = linked(height, picture.height(), picture.width(), page.height(), page.width());
    Percentages result{clampPercent(derived), height};
    if (derived < 1 || derived > 100)
        result.height = clampPercent(
            linked(result.width, picture.width(), picture.height(), page.width(), page.height()));
    return result;
}

PrintOutcome PrintPicture(const raster::TDibRecord& picture, QPrinter& printer, const PrintOptions& options,
                          const QString& jobTitle)
{
    if (!picture.Bits)
        return PrintOutcome::NoPicture;
    const int w = raster::DibWidth(picture), h = raster::DibHeight(picture);
    printer.setDocName(jobTitle);
    QPainter painter;
    if (!painter.begin(&printer))
        return PrintOutcome::NotStarted;
    {
        platform::PrinterDC dc(&painter);
        // The page size is taken in device pixels from the printer, the same units the picture's
        // rectangle is placed in.
        const QSize page(platform::GetDeviceCaps(&dc, platform::HORZRES),
                         platform::GetDeviceCaps(&dc, platform::VERTRES));
        const QRect r = PrintRect(page, QSize(w, h), options);
        // The whole picture is drawn stretched into the chosen rectangle.
        raster::DrawDib(&dc, r.x(), r.y(), r.width(), r.height(), picture, 0, 0, w, h, false, platform::SRCCOPY,
                        true, nullptr);
    }
    // A page that could not be finished (a full disk under a PDF file, a
    // spooler gone away) is no print.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return PrintOutcome::NotStarted;
    return PrintOutcome::Printed;
}

} // namespace exports

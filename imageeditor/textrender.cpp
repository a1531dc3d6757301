/*
 * Sets the text tool's lines in a font without smoothing, white on a black Qt canvas as wide as
 * the widest line and as high as all lines together. It then copies every pixel whose red is at
 * least 128 into a 1-bit mask and into a piece in the model picture's depth. textLines splits the
 * text first, and the size checks run before the canvas is made. DibGuard frees either image on an
 * early return until both are released to the caller.
 */
#include "imageeditor/textrender.h"

#include "raster/dibguard.h"
#include "raster/rasterio.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace imageeditor {

namespace {

// Neither side of the block may exceed what a picture can have.
constexpr int32_t MaxSide = 32767;

// Carriage returns are dropped so CRLF and LF text split alike; one trailing break is chopped, so
// "ab\n" gives one line while "ab\n\n" gives "ab" and an empty line.
QStringList textLines(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char('\r'));
    if (plain.endsWith(QLatin1Char('\n')))
        plain.chop(1);
    return plain.split(QLatin1Char('\n'));
}

} // namespace

TextOutcome RenderText(const QString& text, const QFont& font, TextAlign align, const TDibRecord& like,
                       uint32_t colour, TDibRecord* piece, TDibRecord* mask)
{
    *piece = TDibRecord{};
    *mask = TDibRecord{};
    QFont f = font;
    // Letters are either on or off, as on a monochrome bitmap.
    f.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(f);
    const QStringList lines = textLines(text);
    // 64-bit sums keep many line heights from wrapping before the MaxSide check.
    int64_t width = 0, height = 0;
    for (const QString& line : lines) {
        width = std::max<int64_t>(width, metrics.horizontalAdvance(line));
        height += metrics.height();
    }
    // An empty text still splits into one empty line with a height, so its zero width is what
    // makes it Empty.
    if (width <= 0 || height <= 0)
        return TextOutcome::Empty;
    if (width > MaxSide || height > MaxSide || !like.Bits)
        return TextOutcome::NoMemory;

    QImage canvas(int(width), int(height), QImage::Format_RGB32);
    if (canvas.isNull())
        return TextOutcome::NoMemory;
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setFont(f);
        painter.setPen(Qt::white);
        int32_t y = 0;
        for (const QString& line : lines) {
            const int32_t lineWidth = metrics.horizontalAdvance(line);
            int32_t x = 0;
            if (align == TextAlign::Right)
                x = int32_t(width) - lineWidth;
            else if (align == TextAlign::Center)
                x = (int32_t(width) - lineWidth) / 2;
            painter.drawText(QPoint(x, y + metrics.ascent()), line);
            y += metrics.height();
        }
    }

    raster::DibGuard maskImage;
    raster::newdib(maskImage.out(), int32_t(width), int32_t(height), 1, nullptr, 0);
    if (!maskImage)
        return TextOutcome::NoMemory;
    const int32_t bitCount = raster::DibBitCount(like);
    raster::DibGuard pieceImage;
    // Palette pictures get like's colour table, so colour, a palette index, means the same in the
    // piece; deeper pictures get no table.
    raster::newdib(pieceImage.out(), int32_t(width), int32_t(height), bitCount, bitCount <= 8 ? like.Info : nullptr,
                   bitCount <= 8 ? raster::DibColorCount(like) : 0);
    if (!pieceImage)
        return TextOutcome::NoMemory;

    // Without smoothing the canvas holds only black and white, so red alone tells letter pixels
    // from background.
    for (int32_t y = 0; y < int32_t(height); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int32_t x = 0; x < int32_t(width); ++x) {
            if (qRed(row[x]) < 128)
                continue;
            raster::setpixel(maskImage.get(), x, y, 1);
            raster::setpixel(pieceImage.get(), x, y, colour);
        }
    }
    *mask = maskImage.release();
    *piece = pieceImage.release();
    return TextOutcome::Done;
}

} // namespace imageeditor

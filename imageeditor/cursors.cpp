#include "imageeditor/cursors.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <vector>

namespace imageeditor {

namespace {

constexpr int CursorSize = 32;

const std::array<const char*, PictorionCursorCount> CursorNames = {
    "MYSB_DRAGC", "MYSB_LUPE",  "MYSB_BRUSHC", "MYKREUZ",    "LINECURS",   "SHAPECURS",
    "GEOSELC",    "FREESELC",   "DROPCURS",    "TXTCURS",    "MAGICWAND",  "FLOODFILLC",
    "MAGICWANDP", "MAGICWANDM", "GEOSELCP",    "GEOSELCM",   "FREESELCP",  "FREESELCM",
};

// One piece of a drawing. A line is stroked in black; a solid shape is
// filled black; a hollow shape is filled white and edged in black. Every
// piece gets a white rim one pixel wide around it.
struct Piece {
    enum Kind { Line, Solid, Hollow };
    Kind kind = Line;
    QPainterPath path;
    qreal width = 1;
    bool dashed = false;
};

struct Drawing {
    std::vector<Piece> pieces;
    QPoint hotSpot;

    void line(const QPainterPath& path, qreal width = 1, bool dashed = false)
    {
        pieces.push_back({Piece::Line, path, width, dashed});
    }
    void line(QPointF from, QPointF to, qreal width = 1)
    {
        QPainterPath path(from);
        path.lineTo(to);
        line(path, width);
    }
    void solid(const QPainterPath& path) { pieces.push_back({Piece::Solid, path, 1, false}); }
    void hollow(const QPainterPath& path) { pieces.push_back({Piece::Hollow, path, 1, false}); }
};

QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// A cross hair about (cx, cy) with arms r long, open gap pixels around the
// centre so the pixel under it stays visible.
void crossHair(Drawing& d, int cx, int cy, int r, int gap)
{
    d.line(QPointF(cx - r, cy), QPointF(cx - gap, cy));
    d.line(QPointF(cx + gap, cy), QPointF(cx + r, cy));
    d.line(QPointF(cx, cy - r), QPointF(cx, cy - gap));
    d.line(QPointF(cx, cy + gap), QPointF(cx, cy + r));
    d.hotSpot = QPoint(cx, cy);
}

// The small plus or minus of the "add to" and "take from" variants, at the
// top right.
void sign(Drawing& d, bool plus)
{
    d.line(QPointF(22, 5), QPointF(29, 5), 2);
    if (plus)
        d.line(QPointF(25.5, 1.5), QPointF(25.5, 8.5), 2);
}

// The precision tools' cross hair, at the top left, leaving room for the
// tool's sign at the bottom right.
void toolCross(Drawing& d) { crossHair(d, 8, 8, 7, 2); }

void marquee(Drawing& d)
{
    toolCross(d);
    QPainterPath box;
    box.addRect(QRectF(16, 16, 13, 12));
    d.line(box, 1, true);
}

void lasso(Drawing& d)
{
    toolCross(d);
    QPainterPath loop;
    loop.addEllipse(QRectF(15, 15, 15, 9));
    d.line(loop);
    QPainterPath rope(QPointF(18, 23));
    rope.cubicTo(QPointF(16, 26), QPointF(21, 27), QPointF(18, 30));
    d.line(rope);
}

void wand(Drawing& d)
{
    // The sparkle at the tip is the hot spot.
    crossHair(d, 6, 6, 5, 2);
    d.line(QPointF(2, 10), QPointF(3, 9));
    d.line(QPointF(9, 3), QPointF(10, 2));
    d.line(QPointF(13, 13), QPointF(28, 28), 3);
}

Drawing drawingOf(int number)
{
    Drawing d;
    switch (number) {
    case 1: { // MYSB_DRAGC: an open hand
        QPainterPath hand;
        hand.addRoundedRect(QRectF(8, 13, 16, 14), 4, 4);
        const QRectF fingers[] = {{8, 6, 4, 12}, {12, 3, 4, 14}, {16, 4, 4, 13}, {20, 7, 4, 11}};
        for (const QRectF& f : fingers) {
            QPainterPath finger;
            finger.addRoundedRect(f, 2, 2);
            hand = hand.united(finger);
        }
        hand = hand.united(polygonPath({{2, 15}, {5, 13}, {10, 19}, {9, 23}}));
        d.hollow(hand.simplified());
        d.line(QPointF(12, 11), QPointF(12, 15));
        d.line(QPointF(16, 11), QPointF(16, 15));
        d.line(QPointF(20, 12), QPointF(20, 15));
        d.hotSpot = QPoint(15, 16);
        break;
    }
    case 2: { // MYSB_LUPE: a magnifying glass, the lens's centre the hot spot
        QPainterPath lens;
        lens.addEllipse(QRectF(3, 3, 17, 17));
        d.line(lens, 2);
        d.line(QPointF(19, 19), QPointF(28, 28), 4);
        d.line(QPointF(8, 11.5), QPointF(15, 11.5));
        d.line(QPointF(11.5, 8), QPointF(11.5, 15));
        d.hotSpot = QPoint(11, 11);
        break;
    }
    case 3: // MYSB_BRUSHC: a brush, its tip the hot spot
        d.line(QPointF(18, 13), QPointF(29, 2), 3);
        d.hollow(polygonPath({{14, 13}, {18, 9}, {22, 13}, {18, 17}}));
        d.solid(polygonPath({{13, 14}, {17, 18}, {12, 25}, {2, 29}, {6, 20}}));
        d.hotSpot = QPoint(2, 29);
        break;
    case 4: // MYKREUZ: the plain cross hair
        crossHair(d, 15, 15, 11, 2);
        break;
    case 5: // LINECURS
        toolCross(d);
        d.line(QPointF(17, 29), QPointF(29, 17), 2);
        break;
    case 6: { // SHAPECURS: a rectangle and an ellipse
        toolCross(d);
        QPainterPath box;
        box.addRect(QRectF(16, 16, 10, 8));
        d.line(box);
        QPainterPath oval;
        oval.addEllipse(QRectF(20, 20, 10, 9));
        d.line(oval);
        break;
    }
    case 7: // GEOSELC
        marquee(d);
        break;
    case 8: // FREESELC
        lasso(d);
        break;
    case 9: // DROPCURS: a pipette, its tip the hot spot
        d.line(QPointF(1, 30), QPointF(4, 27), 1);
        d.line(QPointF(4, 27), QPointF(19, 12), 3);
        d.line(QPointF(16, 9), QPointF(22, 15), 3);
        {
            QPainterPath bulb;
            bulb.addEllipse(QRectF(20, 3, 9, 9));
            d.solid(bulb);
        }
        d.hotSpot = QPoint(1, 30);
        break;
    case 10: // TXTCURS: an I-beam
        d.line(QPointF(15, 6), QPointF(15, 25));
        d.line(QPointF(11, 5), QPointF(14, 5));
        d.line(QPointF(16, 5), QPointF(19, 5));
        d.line(QPointF(11, 26), QPointF(14, 26));
        d.line(QPointF(16, 26), QPointF(19, 26));
        d.hotSpot = QPoint(15, 16);
        break;
    case 11: // MAGICWAND
        wand(d);
        break;
    case 12: { // FLOODFILLC: a tipped bucket pouring, the drop's end the hot spot
        d.hollow(polygonPath({{9, 13}, {18, 5}, {28, 16}, {19, 25}}));
        QPainterPath handle(QPointF(13, 9));
        handle.cubicTo(QPointF(18, 0), QPointF(29, 7), QPointF(24, 14));
        d.line(handle);
        QPainterPath pour(QPointF(9, 13));
        pour.cubicTo(QPointF(4, 14), QPointF(3, 18), QPointF(4, 24));
        pour.lineTo(QPointF(6, 24));
        pour.cubicTo(QPointF(6, 19), QPointF(7, 16), QPointF(11, 15));
        pour.closeSubpath();
        d.solid(pour);
        QPainterPath drop;
        drop.addEllipse(QRectF(2, 24, 6, 5));
        d.solid(drop);
        d.hotSpot = QPoint(4, 29);
        break;
    }
    case 13: // MAGICWANDP
        wand(d);
        sign(d, true);
        break;
    case 14: // MAGICWANDM
        wand(d);
        sign(d, false);
        break;
    case 15: // GEOSELCP
        marquee(d);
        sign(d, true);
        break;
    case 16: // GEOSELCM
        marquee(d);
        sign(d, false);
        break;
    case 17: // FREESELCP
        lasso(d);
        sign(d, true);
        break;
    case 18: // FREESELCM
        lasso(d);
        sign(d, false);
        break;
    default: break;
    }
    return d;
}

QPen roundPen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QImage render(const Drawing& d)
{
    QImage image(CursorSize, CursorSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Pixel centres: a one-pixel line at x lies on column x.
    p.translate(0.5, 0.5);
    // First the white rim under every piece, then the pieces themselves.
    for (const Piece& piece : d.pieces) {
        p.setPen(roundPen(Qt::white, piece.kind == Piece::Line ? piece.width + 2 : 3));
        p.setBrush(piece.kind == Piece::Line ? QBrush(Qt::NoBrush) : QBrush(Qt::white));
        p.drawPath(piece.path);
    }
    for (const Piece& piece : d.pieces) {
        switch (piece.kind) {
        case Piece::Line: {
            QPen pen = roundPen(Qt::black, piece.width);
            if (piece.dashed) {
                pen.setCapStyle(Qt::FlatCap);
                pen.setDashPattern({2, 2});
            }
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            break;
        }
        case Piece::Solid:
            p.setPen(roundPen(Qt::black, 1));
            p.setBrush(Qt::black);
            break;
        case Piece::Hollow:
            p.setPen(roundPen(Qt::black, 1));
            p.setBrush(Qt::white);
            break;
        }
        p.drawPath(piece.path);
    }
    p.end();
    // Wherever the wide white strokes left a black pixel bare, its clear
    // neighbours turn white, so no black pixel ever meets the picture.
    const QImage drawn = image;
    const auto black = [&drawn](int x, int y) {
        return drawn.rect().contains(x, y) && drawn.pixel(x, y) == qRgb(0, 0, 0);
    };
    for (int y = 0; y < CursorSize; ++y)
        for (int x = 0; x < CursorSize; ++x) {
            if (qAlpha(drawn.pixel(x, y)) != 0)
                continue;
            bool touches = false;
            for (int dy = -1; dy <= 1 && !touches; ++dy)
                for (int dx = -1; dx <= 1 && !touches; ++dx)
                    touches = black(x + dx, y + dy);
            if (touches)
                image.setPixel(x, y, qRgb(255, 255, 255));
        }
    return image;
}

struct CursorSet {
    std::array<QImage, PictorionCursorCount> images;
    std::array<QPoint, PictorionCursorCount> hotSpots;
    std::array<QCursor, PictorionCursorCount> cursors;

    CursorSet()
    {
        for (int i = 0; i < PictorionCursorCount; ++i) {
            const Drawing d = drawingOf(i + 1);
            images[size_t(i)] = render(d);
            hotSpots[size_t(i)] = d.hotSpot;
            cursors[size_t(i)] = QCursor(QPixmap::fromImage(images[size_t(i)]), d.hotSpot.x(), d.hotSpot.y());
        }
    }
};

const CursorSet& cursorSet()
{
    static const CursorSet set;
    return set;
}

bool valid(int number) { return number >= 1 && number <= PictorionCursorCount; }

} // namespace

QString PictorionCursorName(int number)
{
    return valid(number) ? QString::fromLatin1(CursorNames[size_t(number - 1)]) : QString();
}

QCursor PictorionCursor(int number)
{
    return valid(number) ? cursorSet().cursors[size_t(number - 1)] : QCursor(Qt::ArrowCursor);
}

QImage PictorionCursorImage(int number)
{
    return valid(number) ? cursorSet().images[size_t(number - 1)] : QImage();
}

QPoint PictorionCursorHotSpot(int number)
{
    return valid(number) ? cursorSet().hotSpots[size_t(number - 1)] : QPoint();
}

QImage PictorionCursorSheet(int scale)
{
    scale = std::max(1, scale);
    const int columns = 6, rows = 3;
    const int cell = CursorSize * scale;
    const int labelHeight = 18;
    const int margin = 8;
    const int cellWidth = std::max(cell, 110) + margin;
    const int cellHeight = cell + labelHeight + margin;
    QImage sheet(columns * cellWidth + margin, rows * cellHeight + margin, QImage::Format_RGB32);
    sheet.fill(QColor(240, 240, 240));
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    for (int n = 1; n <= PictorionCursorCount; ++n) {
        const int col = (n - 1) % columns, row = (n - 1) / columns;
        const QPoint origin(margin + col * cellWidth + (cellWidth - margin - cell) / 2, margin + row * cellHeight);
        // Half the ground grey, half white, so both rims show.
        p.fillRect(QRect(origin, QSize(cell, cell / 2)), QColor(96, 96, 96));
        p.fillRect(QRect(origin + QPoint(0, cell / 2), QSize(cell, cell - cell / 2)), Qt::white);
        p.drawImage(QRect(origin, QSize(cell, cell)), PictorionCursorImage(n));
        const QPoint hot = PictorionCursorHotSpot(n);
        p.fillRect(QRect(origin + hot * scale, QSize(scale, scale)), Qt::red);
        p.setPen(Qt::black);
        p.drawText(QRect(margin + col * cellWidth, origin.y() + cell, cellWidth - margin, labelHeight),
                   Qt::AlignCenter, QString::number(n) + QStringLiteral(" ") + PictorionCursorName(n));
    }
    return sheet;
}

bool SavePictorionCursorsShot(const QString& path)
{
    return PictorionCursorSheet(4).save(path, "PNG");
}

} // namespace imageeditor

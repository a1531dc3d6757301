/*
 * Composes the first selected slide's collage group into an off-screen surface and shows it in a
 * paint box inside a scroll area. PreviewLayout holds the surface size, the clock, the cursor and
 * the drag state. Buttons and most mouse events go to it, and apply turns the PreviewAction it
 * returns into a repaint and a slideChanged signal. Repaint sizes the surface, waits for pictures
 * scaled in the background, composes with callbacks that overlay paths, frame outlines and zoom
 * views, and while a transition runs blends in from black using three DIBs kept across ticks. Zoom
 * views are dragged here before the layout sees the mouse, and a release starts the zoom playing,
 * which Repaint stops once every zooming member's pause is over.
 */
#include "editor/previewpane.h"

#include "raster/rasterio.h"
#include "show/compose.h"
#include "show/picturestore.h"
#include "show/transitions.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstring>

namespace editor {

namespace {

// The random placements of the preview come from this seed, so a
// "Zufällig" picture has one fixed place there.
constexpr uint32_t PreviewSeed = 4534;

// The paint box: shows the pane's last frame and hands the mouse on.
class PreviewPaintBox : public QWidget {
public:
    PreviewPaintBox(SlidePreviewPane* pane, QWidget* parent) : QWidget(parent), m_pane(pane)
    {
        // Moves arrive with no button held as well, so the layout can change the cursor while the
        // mouse only hovers.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QImage& frame = m_pane->shownFrame();
        // With no frame the box shows its background only.
        if (frame.isNull())
            return;
        QPainter painter(this);
        // Repaint gives m_shown the screen's device pixel ratio, so an image made in device pixels
        // is drawn at the box's size in points.
        painter.drawImage(0, 0, frame);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only the left button starts or ends a drag, but every move is handed on, pressed or not.
        if (event->button() == Qt::LeftButton)
            m_pane->PaintBox1MouseDown(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_pane->PaintBox1MouseMove(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pane->PaintBox1MouseUp(event->position().toPoint());
    }

private:
    SlidePreviewPane* m_pane;
};

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

void release(raster::TDibRecord& dib)
{
    // Frees only a record that holds something, then empties it, so a second call does nothing and
    // makeFx sees a null Bits.
    if (dib.Bits || dib.Info)
        raster::deldib(dib);
    dib = raster::TDibRecord{};
}

// The part of a rectangle that lies on the picture, filled with one colour.
void fill(QImage& image, int x, int y, int w, int h, QRgb colour)
{
    // Clipped to the picture first, so a handle near the edge draws only its visible part.
    const QRect r = QRect(x, y, w, h) & image.rect();
    if (r.isEmpty())
        return;
    // Writes three bytes per pixel in blue, green, red order, so the image must be a 24-bit
    // format; the colour's alpha is ignored.
    const uint8_t b = uint8_t(qBlue(colour)), g = uint8_t(qGreen(colour)), red = uint8_t(qRed(colour));
    for (int row = r.top(); row <= r.bottom(); ++row) {
        uint8_t* p = image.scanLine(row) + 3 * r.left();
        for (int i = 0; i < r.width(); ++i, p += 3)
            p[0] = b, p[1] = g, p[2] = red;
    }
}

// A dotted white line along one row or column from (x0, y0) to (x1, y1),
// both ends included: every other dot, counting on from *phase so that a
// closed outline keeps its rhythm round the corners. A dot is unit x unit
// pixels (the screen's pixel ratio: one dot per screen point).
void dotLine(QImage& image, int x0, int y0, int x1, int y1, int& phase, int unit = 1)
{
    // Example: unit 2 from x 10 to x 30 gives 10 steps at x 10, 12, …, 28; starting with phase 0,
    // dots land on 10, 14, …, 26 and phase leaves at 10.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / unit;
    // Each axis steps by one unit towards its end, or stays put when both ends share it.
    const int sx = x1 > x0 ? unit : x1 < x0 ? -unit : 0, sy = y1 > y0 ? unit : y1 < y0 ? -unit : 0;
    for (int i = 0; i < steps; ++i, ++phase) {
        const int x = x0 + i * sx, y = y0 + i * sy;
        if (phase % 2 != 0)
            continue;
        // A single pixel is bounds-checked by hand; larger dots go through fill, which clips.
        if (unit == 1) {
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
                std::memset(image.scanLine(y) + 3 * x, 0xFF, 3);
        } else {
            fill(image, x, y, unit, unit, qRgb(255, 255, 255));
        }
    }
}

// How many surface pixels make one screen point: the preview is composed
// in the screen's device pixels, its marks are sized in points.
int unitOf(const platform::GdiBitmap& work, int32_t logicalWidth)
{
    // Example: a surface 1600 pixels wide for a layout 800 points wide gives 2; a layout width of
    // 0 or less, or a surface narrower than the layout, gives 1.
    return logicalWidth > 0 ? std::max(1, int(work.width() / logicalWidth)) : 1;
}

} // namespace

SlidePreviewPane::SlidePreviewPane(show::ShowDocument& show, std::function<int()> firstSelected,
                                   std::function<bool()> effectPreviewChecked, QWidget* parent)
    : QWidget(parent), m_show(show), m_effectPreviewChecked(std::move(effectPreviewChecked)),
      m_layout(show, std::move(firstSelected))
{
    setObjectName(QStringLiteral("SlidePreviewPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    AddBPointBtn = button(this, "AddBPointBtn", QStringLiteral("Knoten hinzuf\u00fcgen"));
    DelDPointBtn = button(this, "DelDPointBtn", QStringLiteral("Knoten l\u00f6schen"));
    VollBtn = button(this, "VollBtn", QStringLiteral("Vollbild"));
    buttons->addWidget(AddBPointBtn);
    buttons->addWidget(DelDPointBtn);
    buttons->addWidget(VollBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The scroll area leaves PaintBox1 at the size Repaint gives it and scrolls when that is
    // bigger than the view.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setBackgroundRole(QPalette::Dark); // the application workspace
    PaintBox1 = new PreviewPaintBox(this, ScrollBox1);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    // Empty until the first Repaint sizes it to the preview surface.
    PaintBox1->resize(0, 0);
    ScrollBox1->setWidget(PaintBox1);
    layout->addWidget(ScrollBox1, 1);

    // Each button goes through the layout and then apply, like the mouse.
    connect(AddBPointBtn, &QPushButton::clicked, this, &SlidePreviewPane::AddBPointBtnClick);
    connect(DelDPointBtn, &QPushButton::clicked, this, &SlidePreviewPane::DelDPointBtnClick);
    connect(VollBtn, &QPushButton::clicked, this, &SlidePreviewPane::VollBtnClick);
}

SlidePreviewPane::~SlidePreviewPane()
{
    // Frees the three transition DIBs made by makeFx.
    releaseFx();
}

QSize SlidePreviewPane::desktopSize() const
{
    // A size set with setDesktopSize wins; otherwise the primary screen's size in points, or an
    // empty size when there is no screen.
    if (!m_desktop.isEmpty())
        return m_desktop;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

void SlidePreviewPane::StartPreView()
{
    // An unset checkbox callback counts as unchecked.
    const bool effectPreview = m_effectPreviewChecked && m_effectPreviewChecked();
    m_layout.StartPreView(effectPreview);
    // The zoom plays along with the transition only when the effect preview is on.
    m_zoomPlay = effectPreview;
    // The spirals draw from a table made for the surface's size; it is
    // made here, once, rather than in the first tick of the transition.
    const int selected = m_layout.firstSelected();
    if (selected < 0)
        return;
    // The effect of the group's first member decides, as the whole group shows that member's
    // transition.
    const int32_t effect = m_show.slide(uint32_t(show::CollageGroup(m_show.Slides, selected).First))->EffectInUse;
    // Computed as in Repaint and scaled by the same pixel ratio, so the table fits the surface
    // Repaint composes; e.g. 400 x 300 points at ratio 2 gives 800 x 600.
    const QSize size = PreviewSurfaceSize(ScrollBox1->size(), desktopSize());
    const qreal ratio = PaintBox1->devicePixelRatioF();
    if ((effect == 35 || effect == 36) && !size.isEmpty())
        show::prepareSpiralTable(std::max(1, qRound(size.width() * ratio)), std::max(1, qRound(size.height() * ratio)));
}

void SlidePreviewPane::playZoom()
{
    const int selected = m_layout.firstSelected();
    // With no selection or the effect preview off, nothing plays.
    if (selected < 0 || !(m_effectPreviewChecked && m_effectPreviewChecked()))
        return;
    const show::TSlideRecord& head = *m_show.slide(uint32_t(show::CollageGroup(m_show.Slides, selected).First));
    // The clock starts one past the group head's TransTime (a negative time counts as 0); e.g.
    // TransTime 20 plays from 21.
    m_layout.playFrom(uint32_t(std::max(head.TransTime, 0)) + 1);
    m_zoomPlay = true;
}

void SlidePreviewPane::Timer1Timer()
{
    // A hidden pane is not composed.
    if (isVisible())
        Repaint();
}

void SlidePreviewPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The surface size follows the scroll area, so a resize composes again.
    Repaint();
}

void SlidePreviewPane::apply(const PreviewAction& action)
{
    // Set on every action, since the layout chooses the cursor from the mouse's place and the drag
    // state.
    PaintBox1->setCursor(m_layout.cursor());
    if (action.repaint)
        Repaint();
    if (action.slideChanged)
        emit slideChanged();
}

std::optional<ZoomViews> SlidePreviewPane::zoomViews(int index) const
{
    // None for an index out of range or before the first Repaint has given the layout a surface.
    if (index < 0 || index >= int(m_show.Slides.Count()) || m_layout.width() <= 0 || m_layout.height() <= 0)
        return std::nullopt;
    const show::TSlideRecord& m = *m_show.slide(uint32_t(index));
    const show::PictureHeader size = show::SlidePictureSize(m);
    // Only a slide with ZoomOn 1 and a picture of known size has views.
    if (m.ZoomOn != 1 || !size.valid())
        return std::nullopt;
    // The picture's box as the composition places it.
    const show::PixelRect box = show::FrameBox(m.Frame, m_layout.width(), m_layout.height());
    // The picture's size and place are worked out as in the composition.
    int32_t pw = 0, ph = 0, px = 0, py = 0;
    show::PictureSize(box, m.KeepAspect == 1, size.Width, size.Height, pw, ph);
    // A fresh copy of PreviewSeed each call, the seed Repaint composes with, so a random placement
    // lands where the preview shows the picture.
    uint32_t seed = PreviewSeed;
    show::PlacePicture(box, m.Placement, pw, ph, px, py, seed);
    // The rectangle is in the layout's points, as the mouse is.
    return ZoomViews(QRectF(px, py, pw, ph), m.KeepAspect == 1);
}

void SlidePreviewPane::PaintBox1MouseDown(QPoint at)
{
    if (m_zoomPlay) {
        // A press ends the zoom playing and redraws with the views marked.
        m_zoomPlay = false;
        Repaint();
    }
    // A zoom view's corner comes first, then the path's nodes and the
    // frame's handles, then a view itself before the frame's inside.
    const int selected = m_layout.firstSelected();
    // Cleared on every press; while nothing is gripped, moves and the release go to the layout.
    m_zoomGrip = {};
    const std::optional<ZoomViews> views = zoomViews(selected);
    if (views) {
        const show::TSlideRecord& m = *m_show.slide(uint32_t(selected));
        const ZoomGrip grip = views->grip(at, m.ZoomStart, m.ZoomEnd);
        // A gripped corner is a view drag at once, before any path node or frame handle.
        if (grip.View >= 0 && grip.Corner >= 0) {
            m_zoomGrip = grip;
        } else if (grip.View >= 0) {
            // Inside a view but off its corners, the layout gets the first try.
            const PreviewAction action = m_layout.PaintBox1MouseDown(at.x(), at.y());
            const bool frameInside = m_layout.dragState() == PreviewLayout::FrameDrag && m_layout.dragKind() == 9;
            // A node or handle drag the layout started wins over the view.
            if (m_layout.dragState() != PreviewLayout::NoDrag && !frameInside) {
                apply(action);
                return;
            }
            // A click without a move leaves the frame as it was.
            if (frameInside)
                m_layout.PaintBox1MouseUp(at.x(), at.y());
            m_zoomGrip = grip;
        }
        if (m_zoomGrip.View >= 0) {
            // The gripped view as it was at the press; each move is worked out from it and from
            // m_zoomDown, not from the previous move.
            m_zoomFrom = m_zoomGrip.View == 0 ? m.ZoomStart : m.ZoomEnd;
            m_zoomDown = at;
            return;
        }
    }
    // Outside every view, or with no zoom, the layout handles the press.
    apply(m_layout.PaintBox1MouseDown(at.x(), at.y()));
}

void SlidePreviewPane::PaintBox1MouseMove(QPoint at)
{
    if (m_zoomGrip.View >= 0) {
        const int selected = m_layout.firstSelected();
        const std::optional<ZoomViews> views = zoomViews(selected);
        // A slide that lost its zoom or its selection mid-drag ignores the move.
        if (!views)
            return;
        const show::TZoomRect view = views->drag(m_zoomFrom, m_zoomGrip, m_zoomDown, at);
        std::vector<int> rows = m_selectedRows ? m_selectedRows() : std::vector<int>{selected};
        // An empty row list falls back to the first selected slide.
        if (rows.empty())
            rows = {selected};
        for (int row : rows) {
            // Rows out of range and rows without a zoom are skipped; the others all get the same
            // view, not an offset.
            if (row < 0 || row >= int(m_show.Slides.Count()))
                continue;
            show::TSlideRecord& s = *m_show.slide(uint32_t(row));
            if (s.ZoomOn != 1)
                continue;
            (m_zoomGrip.View == 0 ? s.ZoomStart : s.ZoomEnd) = view;
        }
        Repaint();
        emit slideChanged();
        return;
    }
    apply(m_layout.PaintBox1MouseMove(at.x(), at.y()));
}

void SlidePreviewPane::PaintBox1MouseUp(QPoint at)
{
    if (m_zoomGrip.View >= 0) {
        // Releasing ends the view drag; the zoom then plays only if the effect preview is on.
        m_zoomGrip = {};
        playZoom();
        Repaint();
        return;
    }
    apply(m_layout.PaintBox1MouseUp(at.x(), at.y()));
}

// The start view in green, the end view in red, each with its corners and
// its name; the end view above.
void SlidePreviewPane::drawZoom(platform::GdiBitmap& work, int32_t index, const show::TSlideRecord& member)
{
    // The composition calls this for each member; only the first selected one is marked.
    if (index != m_layout.firstSelected())
        return;
    const std::optional<ZoomViews> views = zoomViews(index);
    if (!views)
        return;
    // Surface pixels per layout point; e.g. 1600 / 800 = 2 gives a pen 2 wide and a font of max(9,
    // 22) = 22 pixels.
    const double scale = double(work.width()) / std::max(1, m_layout.width());
    QPainter painter(&work.image());
    QFont font = painter.font();
    font.setPixelSize(std::max(9, int(11 * scale)));
    font.setBold(true);
    painter.setFont(font);
    const struct {
        const show::TZoomRect& view;
        QColor colour;
        const char* name;
    } marks[2] = {{member.ZoomStart, QColor(60, 220, 60), "Anfang"}, {member.ZoomEnd, QColor(240, 70, 70), "Ende"}};
    for (const auto& mark : marks) {
        const QRectF r = views->toBox(mark.view);
        const QRectF onWork(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
        painter.setPen(QPen(mark.colour, std::max(1.0, scale), Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // Shrunk by one so the right and bottom edges fall inside the view.
        painter.drawRect(onWork.adjusted(0, 0, -1, -1));
        // Each corner square is 2h wide, centred on the corner.
        const double h = ZoomViews::kHandle * scale;
        for (const QPointF& c : {onWork.topLeft(), onWork.topRight(), onWork.bottomLeft(), onWork.bottomRight()})
            painter.fillRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h), mark.colour);
        // The name on a dark ground, readable on any picture.
        const QString name = QString::fromUtf8(mark.name);
        // drawText takes a baseline point: right of the corner square and one line below it.
        const QPointF at = onWork.topLeft() + QPointF(2 * h + 2, 2 * h + font.pixelSize());
        // The text's box measured from that baseline and padded by 2 and 1 pixels.
        const QRectF ground = QFontMetricsF(font).boundingRect(name).translated(at).adjusted(-2, -1, 2, 1);
        painter.fillRect(ground, QColor(0, 0, 0, 160));
        painter.setPen(mark.colour);
        painter.drawText(at, name);
    }
}

void SlidePreviewPane::AddBPointBtnClick()
{
    apply(m_layout.AddBPointBtnClick());
}

void SlidePreviewPane::DelDPointBtnClick()
{
    apply(m_layout.DelDPointBtnClick());
}

void SlidePreviewPane::VollBtnClick()
{
    apply(m_layout.VollBtnClick());
}

void SlidePreviewPane::drawPath(platform::GdiBitmap& work, const show::TSlideRecord& member)
{
    // A member with no node list has no path.
    const uint32_t count = member.Nodes ? member.Nodes->Count() : 0;
    if (count == 0)
        return;
    const int32_t W = work.width(), H = work.height();
    const int u = unitOf(work, m_layout.width());
    QImage& image = work.image();
    // A white 10 x 10 unit square with a grey 8 x 8 inside leaves a white border one unit wide.
    auto square = [&image, u](QPoint c) {
        fill(image, c.x() - 5 * u, c.y() - 5 * u, 10 * u, 10 * u, qRgb(255, 255, 255));
        fill(image, c.x() - 4 * u, c.y() - 4 * u, 8 * u, 8 * u, qRgb(0x80, 0x80, 0x80));
    };
    QPainter painter(&image);
    // Width 0 is Qt's cosmetic one-pixel pen; otherwise one dot per point.
    painter.setPen(QPen(Qt::white, u == 1 ? 0 : u));
    // Every node is an offset from the frame's middle, where the path starts.
    const QPoint centre = PathCentre(member.Frame, W, H);
    QPoint previous = centre;
    // The path starts at the frame's middle, so a line joins it to the first node.
    square(centre);
    for (uint32_t n = 0; n < count; ++n) {
        // Each node is drawn and joined by a line to the one before it, in list order.
        const QPoint at = NodeOnPreview(centre, *show::ElementAt<show::TNodePoint>(*member.Nodes, n), W, H);
        square(at);
        painter.drawLine(previous, at);
        previous = at;
    }
}

void SlidePreviewPane::markrec(platform::GdiBitmap& work, const show::TSlideRecord& member)
{
    // The frame in surface pixels.
    const PreviewFrame f = FrameOnPreview(member.Frame, work.width(), work.height());
    const int u = unitOf(work, m_layout.width());
    QImage& image = work.image();
    // The last unit inside the frame, where the outline's right and bottom lines run.
    const int right = f.left + f.width - u, bottom = f.top + f.height - u;
    int phase = 0;
    // The four sides run clockwise with one phase, so the dots go on round each corner.
    dotLine(image, f.left, f.top, right, f.top, phase, u);
    dotLine(image, right, f.top, right, bottom, phase, u);
    dotLine(image, right, bottom, f.left, bottom, phase, u);
    dotLine(image, f.left, bottom, f.left, f.top, phase, u);
    // No handles are drawn during a drag.
    if (m_layout.dragState() != PreviewLayout::NoDrag)
        return;
    // Eight handles of 6 x 6 units: the four corners and the four middles of the edges, centred on
    // points of the frame's edge.
    const int handles[8][2] = {{f.left, f.top},
                               {f.left + f.width, f.top},
                               {f.left, f.top + f.height},
                               {f.left + f.width, f.top + f.height},
                               {f.left + f.width / 2, f.top},
                               {f.left + f.width / 2, f.top + f.height},
                               {f.left, f.top + f.height / 2},
                               {f.left + f.width, f.top + f.height / 2}};
    for (const auto& h : handles)
        fill(image, h[0] - 3 * u, h[1] - 3 * u, 6 * u, 6 * u, qRgb(255, 255, 255));
}

bool SlidePreviewPane::makeFx(int width, int height)
{
    // Kept while the size stays; any change frees and remakes all three.
    if (m_fxOut.Bits && raster::DibWidth(m_fxOut) == width && raster::DibHeight(m_fxOut) == height)
        return true;
    releaseFx();
    raster::newdib(&m_fxBlack, width, height, 24, nullptr, 0);
    raster::newdib(&m_fxNew, width, height, 24, nullptr, 0);
    raster::newdib(&m_fxOut, width, height, 24, nullptr, 0);
    // If any buffer failed, all are freed and Repaint shows the composed frame without the
    // transition.
    if (!m_fxBlack.Bits || !m_fxNew.Bits || !m_fxOut.Bits) {
        releaseFx();
        return false;
    }
    // Only the black picture is cleared, once; the other two are overwritten on each tick.
    std::memset(m_fxBlack.Bits, 0, raster::DibSizeImage(m_fxBlack));
    return true;
}

void SlidePreviewPane::releaseFx()
{
    release(m_fxBlack);
    release(m_fxNew);
    release(m_fxOut);
}

void SlidePreviewPane::Repaint()
{
    const QSize size = PreviewSurfaceSize(ScrollBox1->size(), desktopSize());
    // The layout is told the surface first, so mouse mapping and zoomViews match what is drawn.
    m_layout.setSurface(size.width(), size.height());
    if (PaintBox1->size() != size)
        PaintBox1->resize(size);
    const int selected = m_layout.firstSelected();
    // With no selection or no room, the pane shows nothing.
    if (selected < 0 || size.isEmpty()) {
        m_shown = QImage();
        PaintBox1->update();
        return;
    }
    // Composed in the screen's device pixels (mouse and layout stay in
    // points), so the preview is as sharp as the screen.
    const qreal ratio = PaintBox1->devicePixelRatioF();
    // Example: 500 x 281 points at ratio 1.5 gives 750 x 422; each side is at least 1.
    const int32_t W = std::max(1, qRound(size.width() * ratio)), H = std::max(1, qRound(size.height() * ratio));

    // A big photo's copy at the preview's size is made in the background;
    // the preview shows what it showed until it is there.
    show::TDynaArray& slides = m_show.Slides;
    // The callback may come from the background; queued to the application object, Repaint runs in
    // its thread, and the QPointer skips a pane deleted before the picture arrived.
    const bool ready = show::PrepareGroupPictures(slides, selected, W, H, [pane = QPointer<SlidePreviewPane>(this)] {
        QMetaObject::invokeMethod(
            qApp,
            [pane] {
                if (pane)
                    pane->Repaint();
            },
            Qt::QueuedConnection);
    });
    // Until the pictures are ready, the previous frame stays shown.
    if (!ready)
        return;

    // A zoom playing shows as in the show until the last zooming member's
    // pause is over; then the views are marked over the whole picture.
    const uint32_t elapsed = m_layout.elapsed();
    if (m_zoomPlay) {
        bool zooming = false;
        const show::SlideGroup group = show::CollageGroup(slides, selected);
        for (int32_t i = group.First; i < group.End; ++i) {
            const show::TSlideRecord& m = *m_show.slide(uint32_t(i));
            // 64 bits so a large pause cannot overflow; e.g. TransTime 20 and PauseTime 30 keep
            // the zoom playing through elapsed 50 and stop it at 51.
            zooming |= m.ZoomOn == 1 && int64_t(elapsed) <= int64_t(m.TransTime) + std::max(m.PauseTime, 0);
        }
        m_zoomPlay = zooming;
    }
    show::ComposeOptions options;
    options.PathOffsets = false;
    options.DrawHiddenPictures = true;
    options.Zoom = m_zoomPlay;
    options.PlayZoom = m_zoomPlay;
    // Runs after each member's picture, so the path lies on it.
    options.AfterPicture = [this](platform::GdiBitmap& work, int32_t, const show::TSlideRecord& m) { drawPath(work, m); };
    options.AfterComment = [this](platform::GdiBitmap& work, int32_t index, const show::TSlideRecord& m) {
        // The outline and handles go on last, over the comment, and the views only while no zoom
        // plays.
        markrec(work, m);
        if (!m_zoomPlay)
            drawZoom(work, index, m);
    };

    // The composition walks the group; the slide that was current before
    // is current again afterwards.
    const auto* current = static_cast<const uint8_t*>(slides.Current());
    const QSize desktop = desktopSize();
    // elapsed is clamped to INT32_MAX for the composition's signed time.
    const show::Composition c = show::ComposeSlide(slides, selected, W, H, int32_t(std::min<uint32_t>(elapsed, INT32_MAX)),
                                                   PreviewSeed, m_work, desktop.width(), options);
    if (current && slides.Current() != current && slides.Count() > 0)
        slides.Select(int32_t((current - static_cast<const uint8_t*>(slides.At(0))) / slides.ElementSize()));
    // A failed composition clears the pane.
    if (!c.Composed || m_work.isEmpty()) {
        m_shown = QImage();
        PaintBox1->update();
        return;
    }

    // The transition plays only while the composition reports it running and the buffers could be
    // made.
    if (c.TransitionRunning && makeFx(W, H)) {
        // The transition from black into the composed preview, at the
        // time since the preview started.
        m_work.readDibRows24(0, H, m_fxNew.Bits);
        // The blend from black to the composed frame, at elapsed out of the composition's
        // TransTime, with its effect.
        show::dofx(m_fxOut, m_fxBlack, m_fxNew, int32_t(elapsed), c.TransTime, c.EffectInUse);
        m_fxScreen.resize(W, H);
        m_fxScreen.writeDibRows(0, H, m_fxOut.Bits, m_fxOut.Info);
        m_fxScreen.toScreenImage(m_shown);
    } else {
        m_work.toScreenImage(m_shown);
    }
    if (!m_shown.isNull())
        m_shown.setDevicePixelRatio(ratio);
    PaintBox1->update();
}

} // namespace editor

/*
 * Shows every slide of the document as a framed thumbnail in a grid that scrolls only up and down,
 * and lets the user pick, move, remove and open the review slide. ReviewGridBox hands its paint
 * and mouse events to the page. The page builds a ReviewGrid from the current width and slide
 * count on each call and never keeps one, so the layout always follows the document. The review
 * index lives in the host and counts from 1: slide i is the review slide when i + 1 equals it. The
 * mouse, the keys and the buttons set that index through the host, then scroll it into view and
 * repaint. A read-only key edit lies hidden under the grid and takes the keyboard, and the event
 * filter routes its keys and the viewport's resize and wheel events.
 */
#include "editor/reviewpage.h"

#include "editor/banner.h"
#include "editor/reviewgrid.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "raster/drawdib.h"
#include "show/picturestore.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace editor {

namespace {
// Scroll distance of one wheel notch, in pixels.
constexpr int WheelStep = 20;
// Qt's angle delta of one notch.
constexpr int WheelNotch = 120;

// The frame's and the background's colours.
const QColor FrameBlack(0, 0, 0);
const QColor FrameGrey(0x80, 0x80, 0x80);
const QColor FrameWhite(0xFF, 0xFF, 0xFF);
const QColor ReviewBlue(0, 0, 0xFF);
const QColor OtherSilver(0xC0, 0xC0, 0xC0);

// Makes one of the side buttons: a standard style icon drawn at 24 by 24 pixels, with the hint as
// tooltip. The caller places the button in its layout and connects it.
QToolButton* gridButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& text,
                        const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text); // shown only where the style has no such icon
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(hint);
    return b;
}
} // namespace

// The grid of thumbnails: the page paints it and takes its clicks.
class ReviewGridBox : public QWidget {
public:
    // Holds the page by reference, so the page must outlive the box. The box is the scroll area's
    // widget, and the scroll area is a child of the page.
    ReviewGridBox(ReviewPage& page, QWidget* parent) : QWidget(parent), m_page(page) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // All drawing is done by the page, which reads the slides and the review index from the
        // host.
        m_page.PaintBox2Paint(painter);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Only the left button picks a slide. The point is in the box's own coordinates, which are
        // the grid coordinates that slideAt works in.
        if (event->button() == Qt::LeftButton)
            m_page.PaintBox2MouseDown(event->position().toPoint());
    }
    // A double click's second press picks the slide under it too, then
    // opens the review slide.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_page.PaintBox2MouseDown(event->position().toPoint());
        m_page.PaintBox2DblClick();
    }

private:
    ReviewPage& m_page;
};

ReviewPage::ReviewPage(EditorHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("ReviewPage"));
    // A 4-pixel margin on every side; the banner sits above a row that takes all the remaining
    // height (stretch 1).
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MakeBanner(
        QStringLiteral("Bilder sichten - Hier k\u00f6nnen Sie das hinzugef\u00fcgte Bildmaterial sichten"), this));
    auto* row = new QHBoxLayout;
    layout->addLayout(row, 1);

    // The key edit lies in the same place as the grid, beneath it: never
    // seen, but it holds the keyboard focus for the arrow keys and Enter.
    auto* gridCell = new QGridLayout;
    gridCell->setContentsMargins(0, 0, 0, 0);
    row->addLayout(gridCell, 1);
    KeyEdit = new QLineEdit(this);
    KeyEdit->setObjectName(QStringLiteral("KeyEdit"));
    // Read-only, so typing never changes its text; only the key presses matter, and the event
    // filter takes those.
    KeyEdit->setReadOnly(true);
    gridCell->addWidget(KeyEdit, 0, 0, Qt::AlignLeft | Qt::AlignTop);

    ScrollBox2 = new QScrollArea(this);
    ScrollBox2->setObjectName(QStringLiteral("ScrollBox2"));
    // Without focus of its own, a click on the scroll box never takes the keyboard away from the
    // key edit.
    ScrollBox2->setFocusPolicy(Qt::NoFocus);
    // The grid is always made exactly as wide as the viewport (updateGridSize), so only the
    // vertical bar is ever needed.
    ScrollBox2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox2->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Not resizable: the page sets the box's size itself from the number of rows the grid needs.
    ScrollBox2->setWidgetResizable(false);
    PaintBox2 = new ReviewGridBox(*this, ScrollBox2);
    PaintBox2->setObjectName(QStringLiteral("PaintBox2"));
    ScrollBox2->setWidget(PaintBox2);
    gridCell->addWidget(ScrollBox2, 0, 0);
    // Puts the edit below the scroll area in the same grid cell, so the grid covers it.
    KeyEdit->stackUnder(ScrollBox2);
    // The viewport's resizes re-lay the grid, and its wheel events are turned into the page's own
    // scroll step.
    ScrollBox2->viewport()->installEventFilter(this);
    KeyEdit->installEventFilter(this);

    auto* buttons = new QVBoxLayout;
    row->addLayout(buttons);
    UpBtn2 = gridButton(this, "UpBtn2", QStyle::SP_ArrowUp, QStringLiteral("Hoch"),
                        QStringLiteral("Nach oben verschieben (umsortieren)"));
    DownBtn2 = gridButton(this, "DownBtn2", QStyle::SP_ArrowDown, QStringLiteral("Runter"),
                          QStringLiteral("Nach unten verschieben (umsortieren)"));
    DelPic2 = gridButton(this, "DelPic2", QStyle::SP_TrashIcon, QStringLiteral("Entfernen"),
                         QStringLiteral("Bild entfernen"));
    buttons->addWidget(UpBtn2);
    buttons->addWidget(DownBtn2);
    buttons->addSpacing(12);
    buttons->addWidget(DelPic2);
    buttons->addStretch(1);

    connect(UpBtn2, &QToolButton::clicked, this, &ReviewPage::UpBtn2Click);
    connect(DownBtn2, &QToolButton::clicked, this, &ReviewPage::DownBtn2Click);
    connect(DelPic2, &QToolButton::clicked, this, &ReviewPage::DelPic2Click);
}

int ReviewPage::slideCount() const
{
    // The document counts slides unsigned; all grid code works in int.
    return int(m_host.document().Slides.Count());
}

void ReviewPage::refresh()
{
    // The size is set before the repaint, so the paint already sees the current height.
    updateGridSize();
    repaintGrid();
}

void ReviewPage::updateGridSize()
{
    const int width = ScrollBox2->viewport()->width();
    // For example, when the slide count grows, the grid needs more rows and a greater height at
    // the same width.
    const ReviewGrid grid(width, slideCount());
    const QSize size(width, grid.height());
    // Resized only on a real change. When the box grows taller than the viewport, the vertical bar
    // appears and the viewport narrows; the viewport's Resize event then runs this again with the
    // new width.
    if (PaintBox2->size() != size)
        PaintBox2->resize(size);
}

void ReviewPage::repaintGrid()
{
    PaintBox2->update();
}

int ReviewPage::scrollPosition() const
{
    // The vertical bar's value is the scroll position in pixels from the top of the grid.
    return ScrollBox2->verticalScrollBar()->value();
}

void ReviewPage::setScrollPosition(int position)
{
    ScrollBox2->verticalScrollBar()->setValue(position);
}

void ReviewPage::PaintBox2Paint(QPainter& painter)
{
    const show::ShowDocument& document = m_host.document();
    const int count = slideCount();
    const int index = m_host.ReviewIndex();
    const ReviewGrid grid(PaintBox2->width(), count);
    // The slide list may have changed without a refresh: the grid takes
    // its size as soon as this paint is done, and is painted again then.
    if (PaintBox2->height() != grid.height() || PaintBox2->width() != ScrollBox2->viewport()->width())
        QMetaObject::invokeMethod(this, &ReviewPage::refresh, Qt::QueuedConnection);

    // Only cells that cross the visible band from scrollPos to scrollPos + visibleHeight are
    // drawn.
    const int scrollPos = scrollPosition();
    const int visibleHeight = ScrollBox2->viewport()->height();
    painter.fillRect(PaintBox2->rect(), PaintBox2->palette().window());
    // Wraps the painter for DrawDib, which draws through the platform device context.
    platform::WindowDC dc(&painter);
    // A visible cell whose scaled copy is not ready yet: its stored picture and the size the copy
    // must have.
    struct Waiting {
        show::StoredPicture* picture;
        int width, height;
    };
    std::vector<Waiting> waiting;
    for (int i = 0; i < count; ++i) {
        if (!grid.cellVisible(i, scrollPos, visibleHeight))
            continue;
        const show::TSlideRecord& slide = *document.slide(uint32_t(i));
        const show::PictureHeader size = show::SlidePictureSize(slide);
        // A slide whose picture size is not valid is laid out as if its picture were 0 by 0.
        const int pw = size.valid() ? size.Width : 0;
        const int ph = size.valid() ? size.Height : 0;
        const ThumbnailCell cell = thumbnailCell(grid.cellCorner(i), pw, ph);

        // The raised frame: black along the top, grey along the right and bottom, white along the
        // left.
        painter.fillRect(cell.blackTop, FrameBlack);
        painter.fillRect(cell.greyRight, FrameGrey);
        painter.fillRect(cell.greyBottom, FrameGrey);
        painter.fillRect(cell.whiteLeft, FrameWhite);

        // The review slide's band is blue and every other band silver. i is counted from 0 and the
        // index from 1, hence i + 1; an index of 0 matches no cell.
        const QColor& band = i + 1 == index ? ReviewBlue : OtherSilver;
        for (const QRect& r : {cell.leftBand, cell.topBand, cell.bottomBand, cell.rightBand})
            if (!r.isEmpty())
                painter.fillRect(r, band);

        // A big photo's copy at the cell's size is made in the background
        // and the grid painted again once it is there.
        const int cw = cell.picture.width(), ch = cell.picture.height();
        // Readiness is checked first, so a paint only draws copies already made and never waits
        // for scaling.
        if (!cell.picture.isEmpty() && show::ScreenPictureReady(slide.Picture, cw, ch)) {
            const show::PictureHold picture = show::ScreenPicture(slide, cw, ch);
            // A null hold draws nothing in this cell; the frame and the name are still drawn.
            if (picture)
                raster::DrawDib(&dc, cell.picture.x(), cell.picture.y(), cw, ch, picture.dib(), 0, 0,
                                raster::DibWidth(picture.dib()), raster::DibHeight(picture.dib()), true,
                                platform::SRCCOPY, true, nullptr);
        } else if (!cell.picture.isEmpty()) {
            waiting.push_back({slide.Picture, cw, ch});
        }

        painter.setPen(Qt::black);
        // Only the file name is shown, without its folder.
        painter.drawText(cell.name, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         platform::ExtractFileName(show::StringText(slide.FileName)));
    }
    // Asked for bottom row first: the latest asked is made first, so the
    // top rows come first.
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
        // The QPointer makes the update do nothing when the box is gone by then. invokeMethod with
        // a queued connection on qApp runs the update in qApp's event loop.
        show::Prefetch(it->picture, it->width, it->height, [grid = QPointer<QWidget>(PaintBox2)] {
            QMetaObject::invokeMethod(
                qApp,
                [grid] {
                    if (grid)
                        grid->update();
                },
                Qt::QueuedConnection);
        });
    }
    // The status text is set on every paint, so it follows the review index and the count.
    m_host.SetStatusText(reviewStatusText(index, count));
}

void ReviewPage::PaintBox2MouseDown(QPoint point)
{
    // The focus goes to the key edit, so the arrow keys work right after a click.
    KeyEdit->setFocus(Qt::MouseFocusReason);
    // slideAt gives a slide number counted from 0, or a negative value for a point on no frame.
    const int slide = ReviewGrid(PaintBox2->width(), slideCount()).slideAt(point);
    // The host's index changes only for a different slide. A click on no frame still scrolls the
    // review slide into view and repaints.
    if (slide >= 0 && slide + 1 != m_host.ReviewIndex())
        m_host.SetReviewIndex(slide + 1);
    ScrollImageInView();
    repaintGrid();
}

void ReviewPage::PaintBox2DblClick()
{
    const int index = m_host.ReviewIndex();
    // The valid review indexes run from 1 to count; with an empty show nothing opens.
    if (index < 1 || index > slideCount())
        return;
    // EditSlidePicture takes the slide number counted from 0.
    m_host.EditSlidePicture(index - 1);
    // Refreshed after the editor, since the edit may have changed the picture.
    refresh();
}

bool ReviewPage::KeyEditKeyDown(int key)
{
    ReviewKey reviewKey;
    switch (key) {
    case Qt::Key_Up: reviewKey = ReviewKey::Up; break;
    case Qt::Key_Down: reviewKey = ReviewKey::Down; break;
    case Qt::Key_Left: reviewKey = ReviewKey::Left; break;
    case Qt::Key_Right: reviewKey = ReviewKey::Right; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: reviewKey = ReviewKey::Enter; break;
    // Any other key is not handled here and goes on to the edit.
    default: return false;
    }
    const int count = slideCount();
    const int index = m_host.ReviewIndex();
    // The step is worked out from the current index, the count and the number of columns the grid
    // has at its present width.
    const ReviewStep step = reviewKeyStep(reviewKey, index, count, ReviewGrid(PaintBox2->width(), count).columns());
    switch (step.action) {
    case ReviewStep::ScrollAndRepaint:
        if (step.index != index)
            m_host.SetReviewIndex(step.index);
        ScrollImageInView();
        repaintGrid();
        break;
    case ReviewStep::Edit:
        PaintBox2DblClick();
        break;
    case ReviewStep::None:
        break;
    }
    // True for all six keys, even when the step does nothing, so the edit never handles them
    // itself.
    return true;
}

void ReviewPage::WheelScroll(int notches)
{
    // For example, 3 notches move 60 pixels down. The scroll bar keeps the value within its range,
    // so the ends stop the grid.
    setScrollPosition(scrollPosition() + WheelStep * notches);
}

void ReviewPage::WheelTurned(int angleDelta)
{
    // Touchpads and smooth wheels turn by parts of a notch: the parts add
    // up. Qt counts a turn away from the user positive.
    m_wheelRest += angleDelta;
    // Integer division drops what is below a notch and keeps it. Turns of 40, 40 and 50 leave a
    // rest of 40, 80 and then 130, which gives 1 notch and a rest of 10. Division truncates toward
    // zero, so -130 gives -1 notch and a rest of -10.
    const int notches = m_wheelRest / WheelNotch;
    m_wheelRest -= notches * WheelNotch;
    if (notches != 0)
        WheelScroll(-notches);
}

void ReviewPage::ScrollImageInView()
{
    const ReviewGrid grid(PaintBox2->width(), slideCount());
    // scrollPositionFor gets the current position too, so it can choose a new one from where the
    // grid is now.
    setScrollPosition(
        scrollPositionFor(m_host.ReviewIndex(), grid, scrollPosition(), ScrollBox2->viewport()->height()));
}

void ReviewPage::UpBtn2Click()
{
    const ReviewEdit edit = moveReviewSlideUp(m_host.document(), m_host.ReviewIndex());
    // Nothing to move, for example at the top or with no review slide: nothing is changed or
    // repainted.
    if (!edit.changed)
        return;
    // The review index follows the slide to its new place before the host's lists are rebuilt.
    m_host.SetReviewIndex(edit.index);
    m_host.UpdateListBox();
    updateGridSize();
    ScrollImageInView();
    repaintGrid();
}

void ReviewPage::DownBtn2Click()
{
    const ReviewEdit edit = moveReviewSlideDown(m_host.document(), m_host.ReviewIndex());
    if (!edit.changed)
        return;
    m_host.SetReviewIndex(edit.index);
    m_host.UpdateListBox();
    updateGridSize();
    ScrollImageInView();
    repaintGrid();
}

void ReviewPage::DelPic2Click()
{
    // Removing a slide lowers the count, so updateGridSize can shrink the box before the grid
    // scrolls.
    const ReviewEdit edit = removeReviewSlide(m_host.document(), m_host.ReviewIndex());
    if (!edit.changed)
        return;
    m_host.SetReviewIndex(edit.index);
    m_host.UpdateListBox();
    updateGridSize();
    ScrollImageInView();
    repaintGrid();
}

bool ReviewPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == KeyEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // With Ctrl, Alt or Meta held, the key goes on as a shortcut. Shift is not in the list, so
        // Shift plus an arrow still moves.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        return KeyEditKeyDown(key->key());
    }
    if (watched == ScrollBox2->viewport()) {
        if (event->type() == QEvent::Resize) {
            // The viewport's new width can change the number of columns and so the grid's height.
            updateGridSize();
        } else if (event->type() == QEvent::Wheel) {
            // The grid scrolls by the page's own step, never by the scroll
            // box's line step.
            WheelTurned(static_cast<QWheelEvent*>(event)->angleDelta().y());
            // Consumed, so the scroll area does not scroll as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReviewPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Sized and painted on each show, since the width or the slide list may have changed while the
    // page was hidden.
    refresh();
}

} // namespace editor

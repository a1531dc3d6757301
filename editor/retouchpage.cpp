/*
 * The retouch page of the editor, with a tool bar for zoom and the file, effect and retouch menus
 * above a scrolled paint box that shows the picture of the slide the host reviews, on which the
 * mouse marks a rectangle. All picture access goes through picture(), which holds one full picture
 * and loads it again only when the slide's picture identity changes. The m_shown* fields record
 * what the view was last set for, and followPicture resets the view when any of them differs.
 * Crops, flips and rotations put a new picture on the slide, while filters, brightness and depth
 * change a detached copy between beginEdit and endEdit, which keeps the original so that Cancel or
 * "No" brings it back. The paint box hands its painting and its mouse to the page.
 */
#include "editor/retouchpage.h"

#include "editor/banner.h"
#include "editor/editorhost.h"
#include "editor/hkform.h"
#include "retouch/retouchcommands.h"
#include "filters/convolve.h"
#include "filters/depth.h"
#include "filters/geometry.h"
#include "filters/messages.h"
#include "platform/dialogscript.h"
#include "platform/filedialog.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "raster/dibguard.h"
#include "raster/drawdib.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace editor {

using show::TSlideRecord;

namespace {

// The scroll box's workspace colour, also behind the picture in the
// paint box.
const QColor Workspace(0xAB, 0xAB, 0xAB);

// Builds an auto-raised tool button. With a menu it is a pure menu button. With nullptr it is a
// plain button, and the caller connects its click, as it does for SpeedButton4.
QToolButton* menuButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon,
                        const QString& hint, QMenu* menu)
{
    QToolButton* b = MakeToolButton(parent, name, text, icon, hint);
    b->setAutoRaise(true);
    if (menu) {
        b->setMenu(menu);
        // The menu opens under the button at the first click.
        b->setPopupMode(QToolButton::InstantPopup);
    }
    return b;
}

// Any edge cursor not listed, including Arrow, falls back to the arrow cursor.
Qt::CursorShape cursorShape(retouch::EdgeCursor cursor)
{
    switch (cursor) {
    case retouch::EdgeCursor::SizeHor: return Qt::SizeHorCursor;
    case retouch::EdgeCursor::SizeVer: return Qt::SizeVerCursor;
    case retouch::EdgeCursor::SizeFDiag: return Qt::SizeFDiagCursor;
    case retouch::EdgeCursor::SizeBDiag: return Qt::SizeBDiagCursor;
    case retouch::EdgeCursor::Arrow: break;
    }
    return Qt::ArrowCursor;
}

} // namespace

// The paint box: the page paints it and takes its mouse.
class RetouchPaintBox : public QWidget {
public:
    // Mouse tracking delivers moves without a pressed button, which updateCursor needs to change
    // the cursor over the mark's edges.
    RetouchPaintBox(RetouchPage& page, QWidget* parent) : QWidget(parent), m_page(page)
    {
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_page.RetuschPaintPaint(painter);
    }
    // Only the left button starts and ends a drag. Moves always go to the page, and the view
    // decides whether a drag is in progress.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_page.RetuschPaintMouseDown(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_page.RetuschPaintMouseMove(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_page.RetuschPaintMouseUp();
    }

private:
    RetouchPage& m_page;
};

// Builds the banner, the three menus, the tool bar and the scroll view, then the
// brightness/contrast dialog. The connections are made last.
RetouchPage::RetouchPage(EditorHost& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("RetouchPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MakeBanner(
        QStringLiteral("Rand abschneiden und Effekte anwenden - Bildbearbeitung Pictorion starten"), this));

    // The menus of the tool bar.
    DateiPopup = new QMenu(this);
    DateiPopup->setObjectName(QStringLiteral("DateiPopup"));
    QAction* save = DateiPopup->addAction(QStringLiteral("&Speichern unter..."));
    save->setObjectName(QStringLiteral("Speichernunter1"));
    connect(save, &QAction::triggered, this, &RetouchPage::Speichernunter1Click);

    EffektPopup = new QMenu(this);
    EffektPopup->setObjectName(QStringLiteral("EffektPopup"));
    // Each effect action carries its position in retouchEffects(). EffektClick fetches the list
    // again and looks the record up by that index.
    const auto effects = filters::retouchEffects();
    for (size_t i = 0; i < effects.size(); ++i) {
        QAction* effect = EffektPopup->addAction(filters::filterCaption(effects[i]));
        effect->setObjectName(QStringLiteral("Effekt%1").arg(i));
        connect(effect, &QAction::triggered, this, [this, i] { EffektClick(int(i)); });
    }

    RetuschePopup = new QMenu(this);
    RetuschePopup->setObjectName(QStringLiteral("RetuschePopup"));
    // Adds one action to the retouch menu, with its object name, wired to a member handler.
    const auto entry = [this](const char* name, const QString& text, void (RetouchPage::*handler)()) {
        QAction* action = RetuschePopup->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
    };
    entry("HelligkeitundKontrast1", QStringLiteral("Helligkeit und &Kontrast..."),
          &RetouchPage::HelligkeitundKontrast1Click);
    RetuschePopup->addSeparator();
    entry("N90nachlinksrotieren1", QStringLiteral("&90\u00b0 nach links rotieren"),
          &RetouchPage::N90nachlinksrotieren1Click);
    entry("N90nachrechtsrotieren1", QStringLiteral("9&0\u00b0 nach rechts rotieren"),
          &RetouchPage::N90nachrechtsrotieren1Click);
    RetuschePopup->addSeparator();
    entry("Horizontalspiegeln1", QStringLiteral("&Horizontal spiegeln"), &RetouchPage::Horizontalspiegeln1Click);
    entry("Vertikalspiegeln1", QStringLiteral("&Vertikal spiegeln"), &RetouchPage::Vertikalspiegeln1Click);
    RetuschePopup->addSeparator();
    entry("Randabschneiden1", QStringLiteral("&Rand abschneiden"), &RetouchPage::Randabschneiden1Click);

    // The tool bar.
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    auto* zoomLabel = new QLabel(QStringLiteral("Zoom:"), this);
    ZoomEd2 = new QDoubleSpinBox(this);
    ZoomEd2->setObjectName(QStringLiteral("ZoomEd2"));
    ZoomEd2->setRange(0.1, 10.0);
    ZoomEd2->setSingleStep(0.1);
    ZoomEd2->setDecimals(1);
    ZoomEd2->setValue(1.0);
    ZoomEd2->setToolTip(QStringLiteral("Dient der Vergr\u00f6\u00dferung und Verkleinerung der Ansicht des Bildes"));
    zoomLabel->setBuddy(ZoomEd2);
    bar->addWidget(zoomLabel);
    bar->addWidget(ZoomEd2);
    bar->addSpacing(12);
    DateiBtn = menuButton(this, "DateiBtn", QStringLiteral("Datei"), QStyle::SP_DirIcon,
                          QStringLiteral("Datei Men\u00fc aufrufen..."), DateiPopup);
    EffekteBtn = menuButton(this, "EffekteBtn", QStringLiteral("Effekte"), QStyle::SP_DesktopIcon,
                            QStringLiteral("Effektfilter anwenden..."), EffektPopup);
    RetuscheBtn = menuButton(this, "RetuscheBtn", QStringLiteral("Retusche"), QStyle::SP_FileDialogDetailedView,
                             QStringLiteral("Bild nachbessern..."), RetuschePopup);
    SpeedButton4 = menuButton(this, "SpeedButton4", QStringLiteral("Bildbearbeitung..."), QStyle::SP_DialogApplyButton,
                              QStringLiteral("Ruft die integrierte Bildbearbeitung Pictorion auf..."), nullptr);
    for (QToolButton* b : {DateiBtn, EffekteBtn, RetuscheBtn, SpeedButton4})
        bar->addWidget(b);
    bar->addStretch(1);

    // The view.
    RetuschScrollBox = new QScrollArea(this);
    RetuschScrollBox->setObjectName(QStringLiteral("RetuschScrollBox"));
    // The scroll area must not size the paint box. repaintView sizes it from the zoom and the
    // scroll box's size.
    RetuschScrollBox->setWidgetResizable(false);
    RetuschScrollBox->setBackgroundRole(QPalette::Window);
    QPalette workspace = RetuschScrollBox->palette();
    workspace.setColor(QPalette::Window, Workspace);
    RetuschScrollBox->setPalette(workspace);
    RetuschScrollBox->viewport()->setAutoFillBackground(true);
    RetuschPaint = new RetouchPaintBox(*this, RetuschScrollBox);
    RetuschPaint->setObjectName(QStringLiteral("RetuschPaint"));
    RetuschScrollBox->setWidget(RetuschPaint);
    // The page filters the scroll box's events so that a resize of it refits the paint box.
    RetuschScrollBox->installEventFilter(this);
    layout->addWidget(RetuschScrollBox, 1);

    m_hkForm = new THKForm2(this);

    connect(ZoomEd2, &QDoubleSpinBox::valueChanged, this, &RetouchPage::repaintView);
    connect(SpeedButton4, &QToolButton::clicked, this, &RetouchPage::SpeedButton4Click);
}

// ReviewIndex is one-based and 0 or out of range gives null. For example, index 3 with 5 slides
// returns slide(2).
TSlideRecord* RetouchPage::reviewSlide() const
{
    const show::ShowDocument& document = m_host.document();
    const int index = m_host.ReviewIndex();
    if (index < 1 || uint32_t(index) > document.Slides.Count())
        return nullptr;
    return document.slide(uint32_t(index - 1));
}

// Gives the reviewed slide only when its full picture has pixels. As a side effect this loads the
// picture into the hold.
TSlideRecord* RetouchPage::pictureSlide()
{
    TSlideRecord* slide = reviewSlide();
    return slide && picture(*slide).Bits ? slide : nullptr;
}

// The returned reference points into m_hold. It stays valid until the identity changes or an edit
// drops the hold. Callers must not keep it across replacePicture, beginEdit or endEdit.
raster::TDibRecord& RetouchPage::picture(const TSlideRecord& slide)
{
    const uint64_t identity = show::SlidePictureIdentity(slide);
    if (identity != m_heldIdentity || !m_hold) {
        m_hold = show::FullPicture(slide);
        m_heldIdentity = identity;
    }
    return m_hold.editable();
}

// Adopting the identity after the change keeps the next picture() from loading the picture again
// in place of the held one.
void RetouchPage::pictureChangedInPlace(TSlideRecord& slide)
{
    show::PictureChanged(slide);
    m_heldIdentity = show::SlidePictureIdentity(slide);
}

// Any edit still open is first ended and kept. The hold is dropped so that the next picture()
// loads the detached copy, not the original. On no memory the slide stays unchanged and false
// comes back.
bool RetouchPage::beginEdit(TSlideRecord& slide)
{
    endEdit(slide, true);
    m_hold = {};
    m_heldIdentity = 0;
    show::StoredPicture* own = show::DetachForChange(slide.Picture);
    if (!own) {
        platform::MessageBox(QStringLiteral("Fehler: Konnte Bild nicht erstellen! (Zuwenig Speicher?)"));
        return false;
    }
    m_editOriginal = std::exchange(slide.Picture, own);
    return true;
}

// Does nothing without an open edit. On discard the hold is dropped before the original goes back,
// because it holds the edited copy. The zero identity then forces a reload.
void RetouchPage::endEdit(TSlideRecord& slide, bool keep)
{
    if (!m_editOriginal)
        return;
    if (keep) {
        show::ReleasePicture(m_editOriginal);
        pictureChangedInPlace(slide);
    } else {
        m_hold = {};
        show::SetSlidePicture(slide, m_editOriginal);
        m_heldIdentity = 0;
    }
    m_editOriginal = nullptr;
}

// Without a slide or a valid header, everything is zero. SetPicture runs only when whole is set or
// the size differs. So flips and brightness, at the same size, leave the view's state alone, while
// crops and rotations pass true; a square picture turned 90 degrees keeps its size and would
// otherwise be missed.
void RetouchPage::showPicture(const TSlideRecord* slide, bool whole)
{
    const show::PictureHeader size = slide ? show::SlidePictureSize(*slide) : show::PictureHeader();
    const bool has = size.valid();
    m_shownIndex = slide ? m_host.ReviewIndex() : 0;
    m_shownIdentity = has ? show::SlidePictureIdentity(*slide) : 0;
    m_shownWidth = has ? size.Width : 0;
    m_shownHeight = has ? size.Height : 0;
    if (whole || m_view.PictureWidth() != m_shownWidth || m_view.PictureHeight() != m_shownHeight)
        m_view.SetPicture(m_shownWidth, m_shownHeight);
}

// Works out the same four values as showPicture and resets the view only when one changed. That
// happens, for example, after the host moved the review to another slide or the picture was
// replaced elsewhere.
void RetouchPage::followPicture()
{
    const TSlideRecord* slide = reviewSlide();
    const show::PictureHeader size = slide ? show::SlidePictureSize(*slide) : show::PictureHeader();
    const bool has = size.valid();
    const int index = slide ? m_host.ReviewIndex() : 0;
    const uint64_t identity = has ? show::SlidePictureIdentity(*slide) : 0;
    const int32_t w = has ? size.Width : 0;
    const int32_t h = has ? size.Height : 0;
    if (index != m_shownIndex || identity != m_shownIdentity || w != m_shownWidth || h != m_shownHeight)
        showPicture(slide, true);
}

void RetouchPage::refresh()
{
    followPicture();
    repaintView();
}

// expandedTo keeps a negative size out of resize. The repaint is synchronous and skipped while the
// page is hidden, which showEvent makes up for.
void RetouchPage::repaintView()
{
    followPicture();
    const QSize wanted = retouch::RetuschPaintSize(ZoomEd2->value(), RetuschScrollBox->size());
    if (RetuschPaint->size() != wanted)
        RetuschPaint->resize(wanted.expandedTo(QSize(0, 0)));
    m_view.Layout(RetuschPaint->size());
    if (RetuschPaint->isVisible())
        RetuschPaint->repaint();
}

// Fills the workspace colour first, so the page stays grey without a picture.
void RetouchPage::RetuschPaintPaint(QPainter& painter)
{
    painter.fillRect(RetuschPaint->rect(), Workspace);
    const TSlideRecord* slide = pictureSlide();
    if (!slide || !m_view.HasPicture())
        return;
    const raster::TDibRecord& shown = picture(*slide);
    // The picture may have changed since the view was laid out.
    if (show::SlidePictureIdentity(*slide) != m_shownIdentity || raster::DibWidth(shown) != m_view.PictureWidth() ||
        raster::DibHeight(shown) != m_view.PictureHeight()) {
        // Queued, so the refresh and its repaint run after this paint event and not from inside
        // it.
        QMetaObject::invokeMethod(this, &RetouchPage::refresh, Qt::QueuedConnection);
        return;
    }
    m_view.Layout(RetuschPaint->size());
    const retouch::TViewFit& fit = m_view.Fit();
    if (fit.Width <= 0 || fit.Height <= 0)
        return;
    {
        platform::WindowDC dc(&painter);
        // Draws the whole picture scaled into the fitted size at the box's top-left corner.
        raster::DrawDib(&dc, 0, 0, fit.Width, fit.Height, shown, 0, 0, m_view.PictureWidth(),
                        m_view.PictureHeight(), true, platform::SRCCOPY, true, nullptr);
    }
    // The marked rectangle, dotted black on white.
    const retouch::TMarkRect& v = m_view.MarkView();
    // The mark is drawn twice with cosmetic one-pixel pens: solid white, then black dashed 2-on
    // 2-off. The gaps show white, so the outline stays visible on both dark and light pictures.
    const QPoint corners[] = {{v.Left, v.Top}, {v.Right, v.Top}, {v.Right, v.Bottom}, {v.Left, v.Bottom}};
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 0));
    painter.drawPolygon(corners, 4);
    QPen dotted(Qt::black, 0);
    dotted.setDashPattern({2, 2});
    painter.setPen(dotted);
    painter.drawPolygon(corners, 4);
}

void RetouchPage::updateCursor()
{
    // The cursor is set only when the shape changes, since moves arrive constantly under tracking.
    const retouch::EdgeCursor cursor = m_view.Cursor();
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    RetuschPaint->setCursor(cursorShape(cursor));
}

void RetouchPage::RetuschPaintMouseDown(QPoint point)
{
    // Brings the view up to date so that a press starts a mark on the current picture.
    followPicture();
    if (m_view.MouseDown(point.x(), point.y()))
        RetuschPaint->update();
}

void RetouchPage::RetuschPaintMouseMove(QPoint point)
{
    // When a move changed the mark it is repainted. Otherwise only the cursor may need a new
    // shape.
    if (m_view.MouseMove(point.x(), point.y()))
        RetuschPaint->update();
    else
        updateCursor();
}

void RetouchPage::RetuschPaintMouseUp()
{
    m_view.MouseUp();
}

// The callback shows the percentage and lets paint events run. Every command sets the status back
// to 0 when it is done.
filters::FilterContext RetouchPage::progressContext()
{
    filters::FilterContext context;
    // The window keeps drawing while the work runs but takes no input
    // meanwhile.
    context.progress = [this](int percent) {
        m_host.SetProStatus(percent);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    return context;
}

// The slide takes the new picture, and the view follows with whole as given.
void RetouchPage::replacePicture(TSlideRecord& slide, const raster::TDibRecord& picture, bool whole)
{
    show::SetSlidePicture(slide, picture);
    showPicture(&slide, whole);
}

void RetouchPage::Randabschneiden1Click()
{
    TSlideRecord* slide = pictureSlide();
    if (!slide)
        return;
    followPicture();
    const retouch::TMarkRect& mark = m_view.MarkRect();
    // A mark with zero width or zero height counts as none. The user is told to drag one first.
    if (mark.Left == mark.Right || mark.Top == mark.Bottom) {
        platform::ShowError(QStringLiteral("Sie m\u00fcssen zuerst einen Bereich mit der Maus aufziehen!"));
        return;
    }
    m_host.SetProStatus(0);
    const raster::TDibRecord cropped = retouch::CropPicture(picture(*slide), mark, progressContext().progress);
    // A result without pixels leaves the slide as it was.
    if (cropped.Bits)
        replacePicture(*slide, cropped, true);
    m_host.SetProStatus(0);
    repaintView();
}

void RetouchPage::Horizontalspiegeln1Click()
{
    TSlideRecord* slide = pictureSlide();
    if (!slide)
        return;
    followPicture();
    const raster::TDibRecord mirrored = filters::FlipHWithProgress(picture(*slide), progressContext().progress);
    // A mirror keeps the size, so the view is not reset.
    if (mirrored.Bits)
        replacePicture(*slide, mirrored, false);
    m_host.SetProStatus(0);
    repaintView();
}

void RetouchPage::Vertikalspiegeln1Click()
{
    TSlideRecord* slide = pictureSlide();
    if (!slide)
        return;
    followPicture();
    const raster::TDibRecord mirrored = filters::FlipVWithProgress(picture(*slide), progressContext().progress);
    if (mirrored.Bits)
        replacePicture(*slide, mirrored, false);
    m_host.SetProStatus(0);
    repaintView();
}

void RetouchPage::N90nachlinksrotieren1Click()
{
    TSlideRecord* slide = pictureSlide();
    if (!slide)
        return;
    // No followPicture here, since replacePicture resets the view anyway. Width and height swap,
    // hence whole.
    const raster::TDibRecord turned = filters::RotLeftWithProgress(picture(*slide), progressContext().progress);
    if (turned.Bits)
        replacePicture(*slide, turned, true);
    m_host.SetProStatus(0);
    repaintView();
}

void RetouchPage::N90nachrechtsrotieren1Click()
{
    TSlideRecord* slide = pictureSlide();
    if (!slide)
        return;
    const raster::TDibRecord turned = filters::RotRightWithProgress(picture(*slide), progressContext().progress);
    if (turned.Bits)
        replacePicture(*slide, turned, true);
    m_host.SetProStatus(0);
    repaintView();
}

void RetouchPage::Speichernunter1Click()
{
    TSlideRecord* slide = pictureSlide();
    if (!slide)
        return;
    platform::FileDialogOptions options;
    // The dialog opens in the folder of the slide's file. filterIndex starts at the first filter
    // and is updated with the user's choice.
    options.folder = platform::ExtractFilePath(show::StringText(slide->FileName));
    options.filter = raster::GetDIBSaveFilter();
    options.fileKind = platform::FileKind::Pictures;
    int filterIndex = 1;
    const QString chosen = platform::GetSaveFileName(this, options, filterIndex);
    if (chosen.isEmpty())
        return;
    // The file name and format are taken from the chosen name together with the filter index.
    const retouch::PictureSaveTarget target = retouch::SaveTargetFor(chosen, filterIndex);
    const int saved = raster::SaveDib(picture(*slide), target.fileName, target.format, window());
    m_host.SetProStatus(0);
    // Anything other than 1 from SaveDib is reported as a failed save.
    if (saved != 1)
        platform::ShowError(QStringLiteral("Fehler: Datei konnte nicht gespeichert werden!"));
}

void RetouchPage::HelligkeitundKontrast1Click()
{
    TSlideRecord* slide = pictureSlide();
    if (!slide)
        return;
    followPicture();
    // Clears any earlier callback, so no preview runs against a slide before the edit has begun.
    m_hkForm->Prepare({});
    // Every preview starts from the picture as it was, which the slide gets
    // back on Cancel.
    if (!beginEdit(*slide))
        return;
    // A copy of the original that every preview starts from, so brightness and contrast never pile
    // up over the previews.
    const show::PictureHold saved = show::FullPicture(m_editOriginal);
    if (!saved) {
        endEdit(*slide, false);
        platform::MessageBox(QStringLiteral("Fehler: Konnte Bild nicht erstellen! (Zuwenig Speicher?)"));
        return;
    }
    const filters::FilterContext context = progressContext();
    // The callback captures slide, saved and context by reference. It is cleared again after the
    // dialog and before they go out of scope.
    m_hkForm->Prepare([&](int brightness, int contrast) {
        retouch::ApplyBrightnessContrast(picture(*slide), saved.dib(), brightness, contrast, context);
        repaintView();
    });
    const int result = platform::ExecDialog(*m_hkForm);
    // Brightness 0 with contrast 100 means no change, so even an accepted dialog then restores the
    // original.
    const bool changed = m_hkForm->Brightness() != 0 || m_hkForm->Contrast() != 100;
    m_hkForm->Prepare({});
    endEdit(*slide, result == QDialog::Accepted && changed);
    showPicture(slide, false);
    m_host.SetProStatus(0);
    repaintView();
}

void RetouchPage::EffektClick(int position)
{
    TSlideRecord* slide = pictureSlide();
    const auto effects = filters::retouchEffects();
    if (!slide || position < 0 || size_t(position) >= effects.size())
        return;
    followPicture();
    const filters::TFilterRecord record = effects[size_t(position)];
    // Pictures above 8 bits per pixel are filtered at once. Palette pictures must first be raised
    // to 24 bits, and the user is asked before that.
    if (raster::DibBitCount(picture(*slide)) > 8) {
        DibFilter(record, *slide);
        repaintView();
        return;
    }
    const platform::MsgAnswer answer = platform::MessageBox(
        QStringLiteral("F\u00fcr diese Aktion mu\u00df die Farbtiefe des Bildes auf 16,7 Millionen Farben "
                       "hochgerechnet werden, dadurch erh\u00f6hert sich der Speicherbedarf. Wollen Sie fortfahren?"),
        QStringLiteral("Farbtiefe anpassen?"), platform::MsgIcon::Question, platform::MsgButtons::YesNo);
    if (answer != platform::MsgAnswer::Yes)
        return;
    DepthUpTo(24, *slide);
    // If the depth is still 8 bits or less after raising, the raise failed and the effect is not
    // run.
    if (raster::DibBitCount(picture(*slide)) <= 8) {
        platform::ShowError(QStringLiteral("Die Farbtiefe konnte nicht hochgerechnet werden (Speichermangel?)."));
        return;
    }
    DibFilter(record, *slide);
    repaintView();
}

void RetouchPage::DibFilter(const filters::TFilterRecord& record, TSlideRecord& slide)
{
    const filters::FilterContext context = progressContext();
    context.report(0);
    // The guard repeats the depth check and stops quietly without pixels or when the edit cannot
    // begin.
    if (!picture(slide).Bits || raster::DibBitCount(picture(slide)) <= 8 || !beginEdit(slide))
        return;
    // The local reference shadows the member function, hence this->picture.
    raster::TDibRecord& picture = this->picture(slide);
    // The convolution reads from a padded copy of the picture as it was.
    raster::DibGuard work;
    // The copy is taken from the detached picture before filtering, so the filter reads unchanged
    // pixels while writing.
    if (!filters::makePaddedCopy(picture, work, context.progress)) {
        endEdit(slide, false);
        context.report(0);
        filters::show(filters::messagesFor(filters::FilterOutcome::NoMemory));
        return;
    }
    const filters::FilterOutcome outcome = filters::DibFilter(picture, work.get(), record, context);
    // The padded copy is freed before the user is asked, not at the end of the method.
    work.reset();
    context.report(0);
    if (outcome != filters::FilterOutcome::Filtered) {
        endEdit(slide, false);
        filters::show(filters::messagesFor(outcome));
        return;
    }
    // The result is shown before the question, so the user judges the picture on screen. "No" puts
    // the original back.
    repaintView();
    const platform::MsgAnswer answer =
        platform::MessageBox(QStringLiteral("Wollen Sie das Ergebnis bebehalten?"),
                             QStringLiteral("Ist das Ergebnis Ok?"), platform::MsgIcon::Question,
                             platform::MsgButtons::YesNo);
    endEdit(slide, answer == platform::MsgAnswer::Yes);
    showPicture(&slide, false);
    context.report(0);
}

void RetouchPage::DepthUpTo(int target, TSlideRecord& slide)
{
    filters::FilterContext context = progressContext();
    if (!beginEdit(slide))
        return;
    raster::TDibRecord& picture = this->picture(slide);
    // 24 bits go through RaiseToTrueColour and any other target through filters::DepthUpTo. A
    // failure restores the original.
    const bool raised =
        target == 24 ? retouch::RaiseToTrueColour(picture, context) : filters::DepthUpTo(picture, target, context);
    endEdit(slide, raised);
    showPicture(&slide, false);
    context.report(0);
}

void RetouchPage::SpeedButton4Click()
{
    if (!reviewSlide())
        return;
    // The host takes a zero-based index, hence ReviewIndex minus one.
    m_host.EditSlidePicture(m_host.ReviewIndex() - 1);
    // Whatever came back is marked whole, even at the same size.
    showPicture(reviewSlide(), true);
    repaintView();
}

void RetouchPage::PictureEdited()
{
    // Reacts to an edit made outside the page in the same way as SpeedButton4Click.
    showPicture(reviewSlide(), true);
    repaintView();
}

bool RetouchPage::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is still passed on, and only resizes of the scroll box refit the view.
    if (watched == RetuschScrollBox && event->type() == QEvent::Resize)
        repaintView();
    return QWidget::eventFilter(watched, event);
}

void RetouchPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A refresh on showing catches up on changes made while the page was hidden, when repaintView
    // drew nothing.
    refresh();
}

} // namespace editor

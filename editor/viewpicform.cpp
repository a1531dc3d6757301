/*
 * Shows a picture in a dialog at a zoom in percent, with buttons to close it, print it and open
 * its file in another program. ViewPaintBox sits inside the scroll area and hands its painting and
 * mouse events to the form. PaintBox1Paint cuts only the exposed part out of the picture scaled to
 * WantedSize and draws it. Dragging and the wheel move the scroll bars by the form's own rules,
 * and opening a file goes through a replaceable hook.
 */
#include "editor/viewpicform.h"

#include "editor/banner.h"
#include "editor/printform.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "raster/dibguard.h"
#include "raster/drawdib.h"
#include "raster/rasterio.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace editor {

namespace {
// Opens the file with whatever program the desktop associates with it; false when none could.
bool desktopOpen(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

OpenFileHook& openFileHook()
{
    // A function-local static, made on first use and shared by every form; SetOpenFileHook
    // replaces it.
    static OpenFileHook hook = desktopOpen;
    return hook;
}

// Pixels scrolled for each wheel notch of 120 units.
constexpr int kWheelStep = 20;

// The rectangle part of picture stretched to size, nearest neighbour:
// pixel (X, Y) shows the picture's (X * w / size.width, Y * h / size.height),
// as drawing the whole picture at that size shows it. Keeps the picture's
// depth and colours. False when there is no memory for it.
bool zoomedPart(const raster::TDibRecord& picture, QSize size, const QRect& part, raster::DibGuard& out)
{
    const int32_t bits = raster::DibBitCount(picture);
    const int64_t w = raster::DibWidth(picture), h = raster::DibHeight(picture);
    // The piece gets the picture's header and, at 8 bits or fewer, a palette of 2^bits entries.
    raster::newdib(out.out(), part.width(), part.height(), bits, picture.Info,
                   bits <= 8 ? raster::PowerOfTwo(bits) : 0);
    if (!out)
        return false;
    // Each output column's source column is computed once. For a 100-pixel-wide picture at a width
    // of 250, output X = 5 reads column 5 × 100 / 250 = 2; the 64-bit products keep large zooms
    // from overflowing.
    std::vector<int32_t> columns(size_t(part.width()));
    for (int i = 0; i < part.width(); ++i)
        columns[size_t(i)] = int32_t(int64_t(part.x() + i) * w / size.width());
    for (int j = 0; j < part.height(); ++j) {
        const int32_t sy = int32_t(int64_t(part.y() + j) * h / size.height());
        const uint8_t* source = raster::DibRow(picture, sy);
        uint8_t* dest = raster::DibRow(out.get(), j);
        // At 24 bits three bytes are copied per pixel and at 8 bits one; other depths, whose
        // pixels do not fill whole bytes, go through getpixel and setpixel.
        switch (bits) {
        case 24:
            for (int i = 0; i < part.width(); ++i)
                std::memcpy(dest + 3 * i, source + 3 * columns[size_t(i)], 3);
            break;
        case 8:
            for (int i = 0; i < part.width(); ++i)
                dest[i] = source[columns[size_t(i)]];
            break;
        default:
            for (int i = 0; i < part.width(); ++i)
                raster::setpixel(out.get(), i, j, raster::getpixel(picture, columns[size_t(i)], sy));
            break;
        }
    }
    return true;
}
} // namespace

OpenFileHook SetOpenFileHook(OpenFileHook hook)
{
    // An empty hook restores the desktop opener; the previous hook is returned so a caller can put
    // it back.
    OpenFileHook previous = openFileHook();
    openFileHook() = hook ? std::move(hook) : OpenFileHook(desktopOpen);
    return previous;
}

// The picture at its zoom; a drag moves the scroll box.
class ViewPaintBox : public QWidget {
public:
    // Made without a parent; QScrollArea::setWidget in the form's constructor takes it over.
    explicit ViewPaintBox(TViewPicForm& form) : QWidget(nullptr), m_form(form)
    {
        setObjectName(QStringLiteral("PaintBox1"));
        setCursor(Qt::OpenHandCursor);
        // Tells Qt the widget paints all of itself, so no background is filled first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_form.PaintBox1Paint(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        setCursor(Qt::ClosedHandCursor);
        m_form.PaintBox1MouseDown(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_form.PaintBox1MouseMove(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        setCursor(Qt::OpenHandCursor);
        m_form.PaintBox1MouseUp();
    }

private:
    TViewPicForm& m_form;
};

TViewPicForm::TViewPicForm(const raster::TDibRecord& picture, const QString& fileName, QWidget* parent)
    : QDialog(parent), m_picture(picture), m_fileName(fileName)
{
    setObjectName(QStringLiteral("TViewPicForm"));
    setWindowTitle(QStringLiteral("Bild betrachten..."));
    resize(532, 420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    BackBtn = MakeToolButton(bar, "BackBtn", QStringLiteral("Zur\u00fcck..."), QStyle::SP_ArrowBack,
                             QStringLiteral("Fenster schlie\u00dfen"));
    PrintBtn = MakeToolButton(bar, "PrintBtn", QStringLiteral("&Drucken"), QStyle::SP_FileDialogDetailedView,
                              QStringLiteral("Bild drucken"));
    OpenBtn = MakeToolButton(bar, "OpenBtn", QStringLiteral("\u00d6ffnen..."), QStyle::SP_DirOpenIcon,
                             QStringLiteral("Bilddatei mit dem zugeordneten Programm \u00f6ffnen"));
    bar->addWidget(BackBtn);
    bar->addWidget(PrintBtn);
    bar->addWidget(OpenBtn);
    bar->addSeparator();
    auto* zoomLabel = new QLabel(QStringLiteral("Zoom:"), bar);
    zoomLabel->setContentsMargins(6, 0, 4, 0);
    bar->addWidget(zoomLabel);
    ZoomEd = new QSpinBox(bar);
    ZoomEd->setObjectName(QStringLiteral("ZoomEd"));
    // Zoom runs from 5 to 9000 percent; WantedSize multiplies the picture's sides by it.
    ZoomEd->setRange(5, 9000);
    ZoomEd->setSingleStep(10);
    ZoomEd->setValue(100);
    ZoomEd->setSuffix(QStringLiteral(" %"));
    zoomLabel->setBuddy(ZoomEd);
    bar->addWidget(ZoomEd);
    layout->addWidget(bar);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PaintBox1 = new ViewPaintBox(*this);
    PaintBox1->resize(WantedSize());
    ScrollBox1->setWidget(PaintBox1);
    // The form filters the viewport's events so that it can take over the wheel; see eventFilter.
    ScrollBox1->viewport()->installEventFilter(this);
    layout->addWidget(ScrollBox1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // A picture without bits gets no status text, and the print button stays disabled below.
    if (m_picture.Bits) {
        QString text = QStringLiteral("%1 x %2 Bildpunkte, %3 Bit")
                           .arg(raster::DibWidth(m_picture))
                           .arg(raster::DibHeight(m_picture))
                           .arg(raster::DibBitCount(m_picture));
        if (!m_fileName.isEmpty())
            text += QStringLiteral("   ") + m_fileName;
        StatusBar1->showMessage(text);
    }
    layout->addWidget(StatusBar1);

    // Open needs a file name.
    OpenBtn->setEnabled(!m_fileName.isEmpty());
    PrintBtn->setEnabled(m_picture.Bits != nullptr);

    connect(BackBtn, &QToolButton::clicked, this, &QDialog::accept);
    connect(PrintBtn, &QToolButton::clicked, this, &TViewPicForm::PrintBtnClick);
    connect(OpenBtn, &QToolButton::clicked, this, &TViewPicForm::OpenBtnClick);
    connect(ZoomEd, &QSpinBox::valueChanged, this, &TViewPicForm::ZoomEdChange);
}

void TViewPicForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

QSize TViewPicForm::WantedSize() const
{
    if (!m_picture.Bits)
        return {0, 0};
    // For example, 640 pixels at 250 % gives 1600; a side beyond QWIDGETSIZE_MAX is capped there.
    const int64_t zoom = ZoomEd->value();
    const auto side = [zoom](int32_t extent) {
        return int(std::min<int64_t>(int64_t(extent) * zoom / 100, QWIDGETSIZE_MAX));
    };
    return {side(raster::DibWidth(m_picture)), side(raster::DibHeight(m_picture))};
}

void TViewPicForm::ZoomEdChange()
{
    PaintBox1->resize(WantedSize());
    PaintBox1->update();
}

void TViewPicForm::PaintBox1Paint(QPainter& painter, const QRect& exposed)
{
    const QSize size = WantedSize();
    // The widget's size can lag behind a zoom change; this paint is then dropped in favour of the
    // one the resize brings.
    if (PaintBox1->width() != size.width() || PaintBox1->height() != size.height()) {
        // The resize paints again.
        PaintBox1->resize(size);
        return;
    }
    // The exposed rectangle, clipped to the picture's scaled area.
    const QRect part = exposed.intersected(QRect(QPoint(0, 0), size));
    if (!m_picture.Bits || part.isEmpty())
        return;
    // Only the exposed part is drawn: at a high zoom the whole picture
    // would be tens of thousands of rows. It is cut from the picture as
    // drawn whole at this size, so a part never differs from the whole.
    raster::DibGuard piece;
    if (!zoomedPart(m_picture, size, part, piece))
        return;
    platform::WindowDC dc(&painter);
    // The piece is drawn unscaled at the part's place.
    raster::DrawDib(&dc, part.x(), part.y(), part.width(), part.height(), piece.get(), 0, 0, part.width(),
                    part.height(), true, platform::SRCCOPY, false, nullptr);
}

void TViewPicForm::PaintBox1MouseDown(QPoint point)
{
    m_panning = true;
    m_pressed = point;
}

void TViewPicForm::PaintBox1MouseMove(QPoint point)
{
    if (!m_panning)
        return;
    // Moves each scroll bar by the distance from the press point to the pointer, clamped to 0
    // through its maximum; both points are in the paint box's coordinates, which move with the
    // scroll.
    for (auto [bar, delta] : {std::pair{ScrollBox1->horizontalScrollBar(), m_pressed.x() - point.x()},
                              std::pair{ScrollBox1->verticalScrollBar(), m_pressed.y() - point.y()}})
        bar->setValue(std::clamp(bar->value() + delta, 0, std::max(0, bar->maximum())));
}

void TViewPicForm::PaintBox1MouseUp()
{
    m_panning = false;
}

void TViewPicForm::WheelStep(bool down)
{
    QScrollBar* bar = ScrollBox1->verticalScrollBar();
    bar->setValue(std::clamp(bar->value() + (down ? kWheelStep : -kWheelStep), 0, std::max(0, bar->maximum())));
}

void TViewPicForm::wheel(QWheelEvent* event)
{
    // angleDelta counts 120 per usual notch, and the rest is kept, so three events of 40 from a
    // fine wheel make one step. Positive values, with the wheel turned away, scroll up.
    m_wheelRest += event->angleDelta().y();
    while (m_wheelRest >= 120) {
        WheelStep(false);
        m_wheelRest -= 120;
    }
    while (m_wheelRest <= -120) {
        WheelStep(true);
        m_wheelRest += 120;
    }
    event->accept();
}

void TViewPicForm::wheelEvent(QWheelEvent* event)
{
    wheel(event);
}

bool TViewPicForm::eventFilter(QObject* watched, QEvent* event)
{
    // Over the picture the wheel moves by the window's steps, not the
    // scroll box's own.
    if (watched == ScrollBox1->viewport() && event->type() == QEvent::Wheel) {
        wheel(static_cast<QWheelEvent*>(event));
        // Returning true keeps QScrollArea from also scrolling the viewport by its own steps.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TViewPicForm::PrintBtnClick()
{
    PrintWithDialog(m_picture, QStringLiteral("FotoAlbum Bild"), this);
}

void TViewPicForm::OpenBtnClick()
{
    if (m_fileName.isEmpty())
        return;
    // Checked first, so a missing file gets its own message instead of the open failure.
    if (!QFileInfo(m_fileName).isFile()) {
        platform::ShowError(QStringLiteral("Die Datei \"%1\" wurde nicht gefunden.").arg(m_fileName));
        return;
    }
    if (!openFileHook()(m_fileName))
        platform::ShowError(
            QStringLiteral("Die Datei \"%1\" konnte mit keinem Programm ge\u00f6ffnet werden.").arg(m_fileName));
}

bool SaveViewPicFormShot(const QString& path)
{
    // A sample picture of 640 × 420, freed by the guard.
    raster::DibGuard picture(SampleLandscape(640, 420));
    if (!picture)
        return false;
    // A fixed file name fills the status bar and enables Open, as for a picture loaded from a
    // file.
    TViewPicForm form(picture.get(), QStringLiteral("/home/anna/Bilder/Urlaub/wiese.jpg"), nullptr);
    form.resize(532, 420);
    // grab renders the dialog without showing it. The result is false when the sample picture
    // could not be made or the PNG could not be saved.
    return form.grab().save(path, "PNG");
}

} // namespace editor

/*
 * Works out how large a picture may be drawn in a box with its shape kept. It draws either a bare
 * picture or a slide's screen picture at the box's top-left corner, through a device context
 * wrapped around the painter; SlidePreviewBox repaints the slide its callback returns.
 */
#include "editor/slidepreview.h"

#include "platform/gdi.h"
#include "raster/drawdib.h"
#include "show/picturestore.h"

#include <QPainter>

namespace editor {

QSize PreviewSize(QSize box, int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    int width = box.width();
    // Products in int64 so large sizes do not overflow. Example: box 200×100 and picture 400×300
    // gives height 150, too high, so 133 by 100.
    int height = int(int64_t(box.width()) * pictureHeight / pictureWidth);
    if (height > box.height()) {
        height = box.height();
        width = int(int64_t(box.height()) * pictureWidth / pictureHeight);
    }
    return {width, height};
}

void DrawSlidePreview(QPainter& painter, QSize box, const raster::TDibRecord& picture)
{
    if (!picture.Bits)
        return;
    const int pw = raster::DibWidth(picture);
    const int ph = raster::DibHeight(picture);
    const QSize size = PreviewSize(box, pw, ph);
    if (size.isEmpty())
        return;
    platform::WindowDC dc(&painter);
    raster::DrawDib(&dc, 0, 0, size.width(), size.height(), picture, 0, 0, pw, ph, true,
                    platform::SRCCOPY, false, nullptr);
}

void DrawSlidePreview(QPainter& painter, QSize box, const show::TSlideRecord& slide)
{
    const show::PictureHeader header = show::SlidePictureSize(slide);
    const QSize size = PreviewSize(box, header.Width, header.Height);
    if (size.isEmpty())
        return;
    // The screen picture is requested at the preview size and drawn whole into that size.
    const show::PictureHold picture = show::ScreenPicture(slide, size.width(), size.height());
    if (!picture)
        return;
    platform::WindowDC dc(&painter);
    raster::DrawDib(&dc, 0, 0, size.width(), size.height(), picture.dib(), 0, 0, raster::DibWidth(picture.dib()),
                    raster::DibHeight(picture.dib()), true, platform::SRCCOPY, false, nullptr);
}

SlidePreviewBox::SlidePreviewBox(PictureOf picture, QWidget* parent)
    : QWidget(parent), m_picture(std::move(picture))
{
}

void SlidePreviewBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An empty function or a null slide draws nothing.
    if (const show::TSlideRecord* slide = m_picture ? m_picture() : nullptr)
        DrawSlidePreview(painter, size(), *slide);
}

} // namespace editor

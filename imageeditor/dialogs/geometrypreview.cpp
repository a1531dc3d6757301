/*
 * Previews a geometric transform for the perspective and bulge dialogs. Live sends every live
 * update through previewPart, while Preview, Ok and Cancel pass straight to the session. When only
 * part of a 24-bit picture is in view, previewPart runs the operation on a shrunken copy of the
 * whole saved picture. That copy, and its mask, are kept by makeSmallPicture. The region in view
 * is then cut out and scaled back to the part's size. If any step fails, the operation runs on the
 * given part as it is.
 */
#include "imageeditor/dialogs/geometrypreview.h"

#include "filters/geometry.h"
#include "raster/rasterio.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace imageeditor {

GeometryPreview::GeometryPreview(PreviewSession* session, const filters::FilterContext& context)
    : m_session(session), m_context(context)
{
    // Only the stored copy loses its progress; previewPart hands this copy to the small-picture
    // run.
    m_context.progress = {};
}

void GeometryPreview::Live(const PreviewSession::Operation& operation)
{
    if (!m_session)
        return;
    m_session->PreviewLive([&](raster::TDibRecord& picture, const raster::TDibRecord& original,
                               const filters::FilterContext& context) {
        previewPart(picture, original, context, operation);
    });
}

void GeometryPreview::Preview(const PreviewSession::Operation& operation)
{
    if (m_session)
        m_session->Preview(operation);
}

bool GeometryPreview::Ok(const PreviewSession::Operation& operation)
{
    return m_session && m_session->Ok(operation);
}

void GeometryPreview::Cancel()
{
    if (m_session)
        m_session->Cancel();
}

bool GeometryPreview::makeSmallPicture(QSize size)
{
    // The same size reuses the earlier shrink. A new size, or a shrink that failed earlier,
    // rebuilds both the picture and the mask.
    if (m_small && size == m_smallSize)
        return true;
    m_smallSize = size;
    const raster::TDibRecord& saved = m_session->saved();
    m_small.reset(filters::Resize(saved, size.width(), size.height(), false));
    m_smallMask.reset();
    if (m_context.selection.HasSelection)
        m_smallMask.reset(filters::Resize(m_context.selection.SelMask, size.width(), size.height(), false));
    // False when the picture could not be shrunk, or, with a selection, its mask could not.
    return m_small && (!m_context.selection.HasSelection || m_smallMask);
}

void GeometryPreview::previewPart(raster::TDibRecord& picture, const raster::TDibRecord& original,
                                  const filters::FilterContext& context, const PreviewSession::Operation& operation)
{
    const raster::TDibRecord& saved = m_session->saved();
    const int32_t width = raster::DibWidth(saved), height = raster::DibHeight(saved);
    const int32_t partWidth = raster::DibWidth(picture), partHeight = raster::DibHeight(picture);
    const QRect part = m_session->liveImageRect();
    // The part is the whole picture when it has the picture's full size or the rectangle in view
    // covers the picture exactly.
    const bool whole = (partWidth == width && partHeight == height) || part == QRect(0, 0, width, height);
    // The transforms leave palette pictures alone.
    if (whole || raster::DibBitCount(picture) != 24 || part.isEmpty()) {
        operation(picture, original, context);
        return;
    }
    // The whole picture with about as many pixels as the view shows, never
    // more than it has.
    const double scale = std::min(
        1.0, std::sqrt(double(partWidth) * double(partHeight) / (double(width) * double(height))));
    // For example, a 2000 x 1000 picture with a 500 x 250 view gives scale sqrt(125000 / 2000000)
    // = 0.25 and a small size of 500 x 250. Each side is at least 1.
    const QSize size(std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))));
    if (!makeSmallPicture(size)) {
        operation(picture, original, context);
        return;
    }
    // The operation works on a copy, so m_small stays as its source and as the cache for the next
    // update.
    raster::DibGuard transformed(raster::MakeDIBCopy(m_small.get()));
    if (!transformed) {
        operation(picture, original, context);
        return;
    }
    filters::FilterContext smallContext = m_context;
    if (smallContext.selection.HasSelection)
        smallContext.selection = {true, m_smallMask.get(), 0, 0, size.width() - 1, size.height() - 1};
    operation(transformed.get(), m_small.get(), smallContext);

    // The part in view, cut from the small result and brought to the
    // view's size.
    const auto toSmall = [](int32_t v, int32_t from, int32_t to) { return int32_t(int64_t(v) * to / from); };
    // Coordinates map to the small picture as v * to / from in 64 bits. For example, left 1000 of
    // width 2000 with a small width of 500 gives 250. Left and top stay inside the small picture,
    // and right and bottom stay at least one past them, so the cut is never empty.
    const int32_t left = std::min(toSmall(part.left(), width, size.width()), size.width() - 1);
    const int32_t top = std::min(toSmall(part.top(), height, size.height()), size.height() - 1);
    const int32_t right = std::max(left + 1, toSmall(part.right() + 1, width, size.width()));
    const int32_t bottom = std::max(top + 1, toSmall(part.bottom() + 1, height, size.height()));
    // Placing the small result at -left, -top on a canvas of the cut's size keeps just that
    // region.
    raster::DibGuard cut(filters::NewCanvas(transformed.get(), right - left, bottom - top, -left, -top, 0));
    raster::DibGuard shown;
    if (cut)
        shown.reset(filters::Resize(cut.get(), partWidth, partHeight, false));
    if (!shown) {
        operation(picture, original, context);
        return;
    }
    // Only selected pixels change; the rest keeps the view's own pixels.
    if (!context.selection.HasSelection) {
        // The shown cut was resized to the part's size, and the whole byte block replaces the
        // part's pixels.
        std::memcpy(picture.Bits, shown->Bits, raster::DibSizeImage(picture));
        return;
    }
    // The context passed in decides each pixel, in the part's own coordinates.
    for (int32_t y = 0; y < partHeight; ++y)
        for (int32_t x = 0; x < partWidth; ++x)
            if (context.selection.contains(x, y))
                raster::setpixel(picture, x, y, raster::getpixel(shown.get(), x, y));
}

} // namespace imageeditor

/*
 * Keeps a full copy of the document picture for the dialog's lifetime and runs each Operation
 * against it. Preview and Ok restore the copy into the document and apply the operation to the
 * whole picture. PreviewLive applies it to a small copy of the visible part and hands that to the
 * view. Cancel, or destruction without Ok, swaps the saved copy back in as the document's picture.
 */
#include "imageeditor/dialogs/previewsession.h"

#include "filters/geometry.h"
#include "imageeditor/document.h"
#include "imageeditor/mdichild.h"
#include "platform/msgbox.h"
#include "raster/rasterio.h"

#include <cstring>

namespace imageeditor {

namespace {

// Puts from's pixels, and a palette picture's colours, into to (both of one
// size and depth).
void copyPicture(const raster::TDibRecord& from, raster::TDibRecord& to)
{
    // The copy takes as many bytes as to's image size, so both pictures must match in size and
    // depth. For 8 bits or fewer the palette follows, 1 << bits entries (16 for 4 bits), and then
    // the device palette is rebuilt.
    std::memcpy(to.Bits, from.Bits, raster::DibSizeImage(to));
    const int32_t bits = raster::DibBitCount(to);
    if (bits > 8)
        return;
    to.LogPal = from.LogPal;
    const int entries = 1 << bits;
    for (int i = 0; i < entries; ++i) {
        const auto& e = from.LogPal.palPalEntry[i];
        raster::setPaletteEntry(to, i, e.peRed, e.peGreen, e.peBlue);
    }
    raster::refreshPalette(to);
}

// The part r of source at size size (nearest pixels).
raster::TDibRecord partAt(const raster::TDibRecord& source, const QRect& r, QSize size)
{
    // The cut-out of r is made at r's size and scaled without interpolation only when the view
    // size differs; a failed cut is returned as it is.
    raster::DibGuard part(filters::NewCanvas(source, r.width(), r.height(), -r.left(), -r.top(), 0));
    if (!part || (r.width() == size.width() && r.height() == size.height()))
        return part.release();
    return filters::Resize(part.get(), size.width(), size.height(), false);
}

} // namespace

PreviewSession::PreviewSession(TMDIChild& view, const filters::FilterContext& context)
    : m_view(view), m_doc(view.document()), m_context(context)
{
    if (m_doc.Image.Bits)
        m_saved.reset(raster::MakeDIBCopy(m_doc.Image));
    if (!m_saved)
        platform::ShowError(QStringLiteral("Fehler: Konnte Bild nicht erstellen! (Zuwenig Speicher?)"));
}

PreviewSession::~PreviewSession()
{
    if (!m_done)
        Cancel();
    stopLive();
}

void PreviewSession::RestoreOld()
{
    if (m_saved && m_doc.Image.Bits)
        copyPicture(m_saved.get(), m_doc.Image);
}

void PreviewSession::stopLive()
{
    m_view.setPreviewPicture(nullptr, {});
}

bool PreviewSession::makeLiveCopy()
{
    const QRect view = m_view.visibleViewRect();
    if (view.isEmpty())
        return false;
    const int32_t width = raster::DibWidth(m_doc.Image), height = raster::DibHeight(m_doc.Image);
    // Each view edge is mapped to image coordinates. Right and bottom use edge + 1 and then minus
    // 1 because QRect's right and bottom are inclusive. The result is clipped to the picture.
    const QRect image = QRect(QPoint(m_doc.toImage(view.left()), m_doc.toImage(view.top())),
                              QPoint(m_doc.toImage(view.right() + 1) - 1, m_doc.toImage(view.bottom() + 1) - 1))
                            .normalized() &
                        QRect(0, 0, width, height);
    if (image.isEmpty())
        return false;
    if (m_live && image == m_liveImage && view == m_liveView)
        return true;
    m_liveOriginal.reset(partAt(m_saved.get(), image, view.size()));
    m_live.reset(raster::MakeDIBCopy(m_liveOriginal.get()));
    m_liveMask.reset();
    if (m_context.selection.HasSelection)
        m_liveMask.reset(partAt(m_context.selection.SelMask, image, view.size()));
    m_liveImage = image;
    m_liveView = view;
    return m_live && (!m_context.selection.HasSelection || m_liveMask);
}

void PreviewSession::PreviewLive(const Operation& operation)
{
    // Without a saved copy or a usable visible part, the change falls back to a whole-picture
    // Preview.
    if (!m_saved || !makeLiveCopy()) {
        Preview(operation);
        return;
    }
    copyPicture(m_liveOriginal.get(), m_live.get());
    filters::FilterContext context = m_context;
    context.progress = {};
    // The selection is rebased on the scaled mask, spanning 0..width-1 and 0..height-1 of the
    // cut-out.
    if (context.selection.HasSelection)
        context.selection = {true, m_liveMask.get(), 0, 0, raster::DibWidth(m_liveMask.get()) - 1,
                             raster::DibHeight(m_liveMask.get()) - 1};
    operation(m_live.get(), m_liveOriginal.get(), context);
    m_view.setPreviewPicture(&m_live.get(), m_liveView);
}

void PreviewSession::Preview(const Operation& operation)
{
    stopLive();
    if (!m_saved)
        return;
    RestoreOld();
    operation(m_doc.Image, m_saved.get(), m_context);
    m_context.report(0);
    m_doc.host().repaintImage(QRect());
    m_doc.host().repaintColorBar();
}

bool PreviewSession::Ok(const Operation& operation)
{
    stopLive();
    if (!m_saved)
        return false;
    RestoreOld();
    // The saved picture is put back before the undo snapshot, so undo returns to the picture
    // without previews; a refused snapshot cancels the session.
    if (!m_doc.SaveForUndo()) {
        Cancel();
        return false;
    }
    operation(m_doc.Image, m_saved.get(), m_context);
    m_context.report(0);
    m_done = true;
    m_doc.host().repaintImage(QRect());
    m_doc.host().repaintColorBar();
    return true;
}

void PreviewSession::Cancel()
{
    stopLive();
    if (m_saved && !m_done) {
        // The saved copy becomes the picture again, whatever was previewed.
        raster::deldib(m_doc.Image);
        m_doc.Image = m_saved.release();
        m_doc.host().repaintImage(QRect());
        m_doc.host().repaintColorBar();
    }
    m_done = true;
}

} // namespace imageeditor

#pragma once
// The protocol of Pictorion's preview dialogs. The command keeps a copy of
// the picture as it was (the saved copy) while the dialog is open:
// - a slider moving shows its effect at once on the part of the picture
//   the view shows, worked out on a copy of just that part at the view's
//   resolution, so big pictures keep up; the picture itself is untouched;
// - "&Vorschau" puts the saved picture back (RestoreOld) and applies the
//   values to the whole picture;
// - OK puts the saved picture back, takes the undo snapshot and applies
//   the values to the whole picture;
// - Cancel (or leaving without OK) gives the document the saved copy back,
//   so every preview is gone.
// For palette pictures RestoreOld brings back the colours too.

#include "filters/selection.h"
#include "raster/dibguard.h"

#include <QRect>

#include <functional>

namespace imageeditor {

class Document;
class TMDIChild;

class PreviewSession {
public:
    // Applies the dialog's values to picture, whose pixels were original's
    // when it was called (original stays as it is: the geometric previews
    // read it).
    using Operation = std::function<void(raster::TDibRecord& picture, const raster::TDibRecord& original,
                                         const filters::FilterContext& context)>;

    // Makes the saved copy of the view's picture; without memory for it
    // the message "Fehler: Konnte Bild nicht erstellen! (Zuwenig
    // Speicher?)" is shown and the session is not valid.
    explicit PreviewSession(TMDIChild& view, const filters::FilterContext& context);
    // Cancels unless OK was given.
    ~PreviewSession();
    PreviewSession(const PreviewSession&) = delete;
    PreviewSession& operator=(const PreviewSession&) = delete;

    bool valid() const { return bool(m_saved); }
    const raster::TDibRecord& saved() const { return m_saved.get(); }

    void RestoreOld();
    // A control changed: the view shows its effect on what it shows.
    void PreviewLive(const Operation& operation);
    // "&Vorschau".
    void Preview(const Operation& operation);
    // OK: false when the undo snapshot was refused (nothing applied).
    bool Ok(const Operation& operation);
    void Cancel();

    // The part of the picture the live preview works on (image
    // coordinates) and its size in the view.
    QRect liveImageRect() const { return m_liveImage; }

private:
    void stopLive();
    bool makeLiveCopy();

    TMDIChild& m_view;
    Document& m_doc;
    filters::FilterContext m_context;
    raster::DibGuard m_saved;
    bool m_done = false;
    // The shown part at the view's resolution: as it was, and previewed.
    raster::DibGuard m_liveOriginal;
    raster::DibGuard m_liveMask;
    raster::DibGuard m_live;
    QRect m_liveImage;
    QRect m_liveView;
};

} // namespace imageeditor

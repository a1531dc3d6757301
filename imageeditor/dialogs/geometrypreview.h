#pragma once
// The preview of the perspective and bulge dialogs. A live preview works on
// the part of the picture in view, and a geometric transform of that part
// alone would bend it about the part's own middle; so when only a part is in
// view the transform runs on the whole picture at about the view's number
// of pixels, and the part in view is cut out of that. When the whole
// picture is in view (or the preview is of the picture itself) the
// transform runs on what the session gives. "&Vorschau" and OK always work
// on the picture itself.

#include "filters/selection.h"
#include "imageeditor/dialogs/previewsession.h"
#include "raster/dibguard.h"

#include <QSize>

namespace imageeditor {

class GeometryPreview {
public:
    // session may be null (the dialog shown on its own): nothing previews.
    // context: the document's whole selection and colours.
    GeometryPreview(PreviewSession* session, const filters::FilterContext& context);

    bool active() const { return m_session != nullptr; }
    // A control changed.
    void Live(const PreviewSession::Operation& operation);
    // "&Vorschau".
    void Preview(const PreviewSession::Operation& operation);
    // OK: false when nothing was applied.
    bool Ok(const PreviewSession::Operation& operation);
    void Cancel();

private:
    void previewPart(raster::TDibRecord& picture, const raster::TDibRecord& original,
                     const filters::FilterContext& context, const PreviewSession::Operation& operation);
    bool makeSmallPicture(QSize size);

    PreviewSession* m_session;
    filters::FilterContext m_context;
    // The saved picture (and selection) made small, kept while the size
    // wanted stays the same.
    raster::DibGuard m_small;
    raster::DibGuard m_smallMask;
    QSize m_smallSize;
};

} // namespace imageeditor

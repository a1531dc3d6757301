// The picture menu's transforms: the flips (of a selection too), rotation,
// resizing, canvas size, borders, perspective and bulge.

#include "imageeditor/dialogs/dialogcommands.h"

#include "filters/geometry.h"
#include "filters/messages.h"
#include "imageeditor/dialogs/addbform.h"
#include "imageeditor/dialogs/canvassform.h"
#include "imageeditor/dialogs/flipcommand.h"
#include "imageeditor/dialogs/perspform.h"
#include "imageeditor/dialogs/previewsession.h"
#include "imageeditor/dialogs/resizeform.h"
#include "imageeditor/dialogs/rotateform.h"
#include "imageeditor/dialogs/woelbenform.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "platform/dialogscript.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"

namespace imageeditor {

namespace {

const QString FlipHText = QStringLiteral("&Horizontal spiegeln");
const QString FlipVText = QStringLiteral("&Vertikal spiegeln");

// With a selection its float is mirrored in place; without one the whole
// picture, as the window's own command does it.
void flip(TDIBMainForm& form, bool horizontal)
{
    Document& doc = form.document();
    if (!doc.Image.Bits)
        return;
    if (!doc.HasSelection && !doc.Floating) {
        form.RunCommand(horizontal ? FlipHText : FlipVText);
        return;
    }
    FlipSelection(doc, horizontal);
    form.EndCommand(false);
}

void rotate(TDIBMainForm& form)
{
    Document& doc = form.document();
    if (!doc.Image.Bits)
        return;
    RotateChoice choice;
    if (TRotateForm::Ask(&form, raster::DibBitCount(doc.Image), choice))
        form.Rotate(choice);
}

// A picture of a new size takes the old one's place: a float is merged
// into the picture first; a picture that could not be made changes
// nothing and is reported.
void replaceBySized(TDIBMainForm& form, const std::function<raster::TDibRecord(const raster::TDibRecord&)>& make)
{
    Document& doc = form.document();
    doc.FinishDraging();
    raster::DibGuard sized(make(doc.Image));
    if (!sized)
        filters::show(filters::resizeFailedMessage());
    else
        doc.SetNewSizedDib(sized.release()); // tells the user itself when it refuses
    form.EndCommand(false);
}

void resize(TDIBMainForm& form)
{
    const Document& doc = form.document();
    if (!doc.Image.Bits)
        return;
    TResizeForm::Answer answer;
    if (!TResizeForm::Ask(&form, raster::DibWidth(doc.Image), raster::DibHeight(doc.Image),
                          raster::DibBitCount(doc.Image), answer))
        return;
    replaceBySized(form, [&](const raster::TDibRecord& image) {
        return filters::Resize(image, answer.width, answer.height, answer.interpolate);
    });
}

void canvas(TDIBMainForm& form)
{
    const Document& doc = form.document();
    if (!doc.Image.Bits)
        return;
    TCanvasSForm::Answer answer;
    if (!TCanvasSForm::Ask(&form, raster::DibWidth(doc.Image), raster::DibHeight(doc.Image), answer))
        return;
    const uint32_t background = doc.Col2;
    replaceBySized(form, [&](const raster::TDibRecord& image) {
        return filters::NewCanvas(image, answer.width, answer.height, answer.left, answer.top, background);
    });
}

void borders(TDIBMainForm& form)
{
    const Document& doc = form.document();
    if (!doc.Image.Bits)
        return;
    BorderSizes sizes;
    if (!TAddBForm::Ask(&form, sizes) || sizes.empty())
        return;
    const filters::FilterContext context = form.MakeContext();
    replaceBySized(form, [&](const raster::TDibRecord& image) {
        return filters::AddBorders(image, sizes.top, sizes.bottom, sizes.left, sizes.right, context);
    });
}

// The preview dialogs: the saved copy first (the user is told when it
// cannot be made), the dialog on it, and the picture repainted after.
template <typename Form>
void previewDialog(TDIBMainForm& form)
{
    if (!form.document().Image.Bits)
        return;
    std::unique_ptr<PreviewSession> session = form.BeginPreview();
    if (!session)
        return;
    {
        Form dialog(session.get(), form.MakeContext(), &form);
        if (platform::ExecDialog(dialog) != QDialog::Accepted)
            session->Cancel();
    }
    session.reset();
    form.EndCommand(false);
}

} // namespace

void RegisterGeometryDialogs(TDIBMainForm& form)
{
    TDIBMainForm* f = &form;
    form.setDialogCommand(FlipHText, [f] { flip(*f, true); });
    form.setDialogCommand(FlipVText, [f] { flip(*f, false); });
    form.setDialogCommand(QStringLiteral("&Rotieren..."), [f] { rotate(*f); });
    form.setDialogCommand(QStringLiteral("&Gr\u00f6\u00dfe \u00e4ndern..."), [f] { resize(*f); });
    form.setDialogCommand(QStringLiteral("&Leinwandgr\u00f6\u00dfe \u00e4ndern..."), [f] { canvas(*f); });
    form.setDialogCommand(QStringLiteral("R&and hinzuf\u00fcgen..."), [f] { borders(*f); });
    form.setDialogCommand(QStringLiteral("&Perspektive/Schr\u00e4gstellen..."), [f] { previewDialog<TPerspForm>(*f); });
    form.setDialogCommand(QStringLiteral("&W\u00f6lben..."), [f] { previewDialog<TWoelbenForm>(*f); });
}

} // namespace imageeditor

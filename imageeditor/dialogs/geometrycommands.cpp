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

// With a selection its float is mirrored in place; without one the whole
// picture, after its undo snapshot.
void flip(TDIBMainForm& form, bool horizontal)
{
    Document& doc = form.document();
    if (!doc.Image.Bits)
        return;
    if (!doc.HasSelection && !doc.Floating) {
        form.ApplyCommand([horizontal](Document& document, filters::FilterContext&) {
            const raster::TDibRecord flipped =
                horizontal ? filters::FlipH(document.Image) : filters::FlipV(document.Image);
            if (!flipped.Bits) {
                filters::show(filters::noMemoryMessage());
                return false;
            }
            raster::deldib(document.Image);
            document.Image = flipped;
            return true;
        });
        return;
    }
    FlipSelection(doc, horizontal);
    form.EndCommand(false);
}

} // namespace

void Rotieren1Click(TDIBMainForm& form)
{
    Document& doc = form.document();
    if (!doc.Image.Bits)
        return;
    RotateChoice choice;
    if (TRotateForm::Ask(&form, raster::DibBitCount(doc.Image), choice))
        form.Rotate(choice);
}

namespace {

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

} // namespace

void Grendern1Click(TDIBMainForm& form)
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

void Leinwandgrendern1Click(TDIBMainForm& form)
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

void Randhinzufgen1Click(TDIBMainForm& form)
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

namespace {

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

void Horizontalspiegeln1Click(TDIBMainForm& form)
{
    flip(form, true);
}

void Vertikalspiegeln1Click(TDIBMainForm& form)
{
    flip(form, false);
}

void PerspektiveSchrgstellen1Click(TDIBMainForm& form)
{
    previewDialog<TPerspForm>(form);
}

void Wlben1Click(TDIBMainForm& form)
{
    previewDialog<TWoelbenForm>(form);
}

} // namespace imageeditor

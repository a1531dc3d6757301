#include "imageeditor/dialogs/dialogcommands.h"

#include "filters/colour.h"
#include "imageeditor/dialogs/colizeform.h"
#include "imageeditor/dialogs/gammaform.h"
#include "imageeditor/dialogs/hkform.h"
#include "imageeditor/dialogs/lightform.h"
#include "imageeditor/dialogs/posterfaktor.h"
#include "imageeditor/dialogs/previewsession.h"
#include "imageeditor/dialogs/rgbform.h"
#include "imageeditor/dialogs/solarfaktor.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "platform/dialogscript.h"
#include "raster/rasterio.h"

#include <memory>

namespace imageeditor {

namespace {

// A palette picture's adjustments change its colours: the colour bar and
// the swatches show them afterwards.
bool changesColours(const Document& doc)
{
    return raster::DibBitCount(doc.Image) <= 8;
}

// A preview dialog's command: the saved copy first (without memory for it
// the user is told and no dialog opens); the dialog previews on it while
// it runs. OK puts the saved picture back, takes the undo snapshot,
// applies the values to the whole picture and remembers them; anything
// else gives the document the saved picture back, every preview gone.
template <class Form>
void runPreviewDialog(TDIBMainForm& form)
{
    if (!form.document().Image.Bits)
        return;
    std::unique_ptr<PreviewSession> session = form.BeginPreview();
    if (!session)
        return;
    Form dialog(&form);
    dialog.setSession(session.get());
    const bool accepted = platform::ExecDialog(dialog) == QDialog::Accepted;
    dialog.setSession(nullptr);
    if (accepted && session->Ok(dialog.operation()))
        dialog.rememberValues();
    else
        session->Cancel();
    session.reset();
    form.EndCommand(changesColours(form.document()));
}

// A parameter dialog's command: on OK the values are remembered and the
// adjustment runs after the undo snapshot; on Cancel nothing happens.
template <class Form, class Adjust>
void runParameterDialog(TDIBMainForm& form, Adjust adjust)
{
    if (!form.document().Image.Bits)
        return;
    Form dialog(&form);
    if (platform::ExecDialog(dialog) != QDialog::Accepted)
        return;
    dialog.rememberValues();
    form.ApplyCommand(
        [&](Document& doc, filters::FilterContext& context) {
            adjust(dialog, doc.Image, context);
            return true;
        },
        changesColours(form.document()));
}

} // namespace

void HelligkeitKontrast1Click(TDIBMainForm& form)
{
    runPreviewDialog<THKForm>(form);
}

void GammaKorrektur1Click(TDIBMainForm& form)
{
    runPreviewDialog<TGammaForm>(form);
}

void GlanzlichtMitteSchatten1Click(TDIBMainForm& form)
{
    runPreviewDialog<TLightForm>(form);
}

void RotGrnBlau1Click(TDIBMainForm& form)
{
    runPreviewDialog<TRGBForm>(form);
}

void Colorieren1Click(TDIBMainForm& form)
{
    runPreviewDialog<TColizeForm>(form);
}

void Tiefebeschrnken1Click(TDIBMainForm& form)
{
    runParameterDialog<TPosterFaktor>(
        form, [](const TPosterFaktor& dialog, raster::TDibRecord& image, const filters::FilterContext& context) {
            filters::DibPoster(image, dialog.shift(), context);
        });
}

void Solarisieren1Click(TDIBMainForm& form)
{
    runParameterDialog<TSolarfaktor>(
        form, [](const TSolarfaktor& dialog, raster::TDibRecord& image, const filters::FilterContext& context) {
            filters::DibSolar(image, dialog.threshold(), context);
        });
}

} // namespace imageeditor

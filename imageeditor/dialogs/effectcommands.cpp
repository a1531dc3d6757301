/*
 * Implements the effect menu commands. Each handler returns at once when there is no picture, runs
 * its dialog and stops on anything but OK. It then copies the chosen values out of the dialog's
 * controls and passes a lambda to ApplyCommand, which applies the filter to the document. The
 * lambdas capture plain values, not the controls, so they do not depend on the dialog after it is
 * gone.
 */
#include "imageeditor/dialogs/dialogcommands.h"

#include "filters/convolve.h"
#include "filters/effects.h"
#include "filters/messages.h"
#include "imageeditor/dialogs/buttonform.h"
#include "imageeditor/dialogs/colorchoice.h"
#include "imageeditor/dialogs/delnoiseform.h"
#include "imageeditor/dialogs/mosaikform.h"
#include "imageeditor/dialogs/noiseform.h"
#include "imageeditor/dialogs/shadowform.h"
#include "imageeditor/dialogs/userfilterform.h"
#include "imageeditor/dialogs/userfilterlist.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "platform/dialogscript.h"
#include "raster/dibrecord.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>

namespace imageeditor {

namespace {

using filters::FilterContext;

// Runs dialog; true for OK.
bool ok(QDialog& dialog)
{
    // Any result other than Accepted counts as Cancel.
    return platform::ExecDialog(dialog) == QDialog::Accepted;
}

} // namespace

// The button and shadow dialogs' colour is taken from the picture as the
// command finds it after a float was merged into it.
void Druckknopferstellen1Click(TDIBMainForm& form)
{
    if (!form.document().Image.Bits)
        return;
    TButtonForm dialog(&form);
    if (!ok(dialog))
        return;
    // Only the colour box's index leaves the dialog. ColorBoxColour turns it into a colour inside
    // the command, using doc.Image and the context's Col1 and Col2.
    const int colour = dialog.ColorBox->currentIndex();
    const int width = dialog.BreitEd->value();
    const int transparency = dialog.TransED->value();
    const bool solid = dialog.SolidCheck->isChecked();
    form.ApplyCommand([=](Document& doc, FilterContext& context) {
        filters::Buttonize(doc.Image, width, transparency, solid,
                           ColorBoxColour(doc.Image, colour, context.Col1, context.Col2), context);
        return true;
    });
}

void Schattenhinzufgen1Click(TDIBMainForm& form)
{
    if (!form.document().Image.Bits)
        return;
    // The shadow dialog is built for the picture's current bit count.
    TShadowForm dialog(raster::DibBitCount(form.document().Image), &form);
    if (!ok(dialog))
        return;
    const int colour = dialog.ColorBox->currentIndex();
    const int h = dialog.HorzEd->value();
    const int v = dialog.VertEd->value();
    const int transparency = dialog.TransEd->value();
    // The value of the blur field becomes the shadow's softness argument.
    const int soft = dialog.BlurEd->value();
    form.ApplyCommand([=](Document& doc, FilterContext& context) {
        filters::DrawShadow(doc.Image, h, v, transparency, soft,
                            ColorBoxColour(doc.Image, colour, context.Col1, context.Col2), context);
        return true;
    });
}

void MosaikEffekt1Click(TDIBMainForm& form)
{
    if (!form.document().Image.Bits)
        return;
    TMosaikForm dialog(&form);
    if (!ok(dialog))
        return;
    // These are the block width and height of the mosaic as set in the dialog.
    const int bw = dialog.BreitEd->value();
    const int bh = dialog.HochEd->value();
    form.ApplyCommand([=](Document& doc, FilterContext& context) {
        filters::MosaikEffekt(doc.Image, bw, bh, context);
        return true;
    });
}

void Hinzufgen1Click(TDIBMainForm& form)
{
    if (!form.document().Image.Bits)
        return;
    TNoiseForm dialog(&form);
    if (!ok(dialog))
        return;
    // Noise strength and probability go to AddNoise unchanged.
    const int strength = dialog.StarkEd->value();
    const int probability = dialog.WahrEd->value();
    form.ApplyCommand([=](Document& doc, FilterContext& context) {
        filters::AddNoise(doc.Image, strength, probability, context);
        return true;
    });
}

// One undo step for the one change the user sees.
void Entfernen1Click(TDIBMainForm& form)
{
    if (!form.document().Image.Bits)
        return;
    TDelNoiseForm dialog(&form);
    if (!ok(dialog))
        return;
    const int threshold = dialog.GrenzEd->value();
    form.ApplyCommand([=](Document& doc, FilterContext& context) {
        // DelNoise's outcome is turned into messages and shown, and the lambda returns true
        // whatever that outcome was.
        filters::show(filters::messagesFor(filters::DelNoise(doc.Image, threshold, context)));
        return true;
    });
}

void BenutzerdefinierteFilter1Click(TDIBMainForm& form)
{
    if (!form.document().Image.Bits)
        return;
    // The chosen filter list is taken from the files found under the program's folder. An empty
    // result ends the command with nothing changed.
    const std::optional<filters::TFilterRecord> chosen =
        TUserFilterForm::Execute(&form, UserFilterPaths(form.ProgramDir()));
    if (!chosen)
        return;
    // A record with divisor 0 (a file not written by the editor) is
    // refused before anything changes, undo stack included.
    if (chosen->Divisor == 0) {
        filters::show(filters::messagesFor(filters::FilterOutcome::DivisorZero));
        return;
    }
    // The record is copied out of the optional so the lambda holds its own copy.
    const filters::TFilterRecord record = *chosen;
    form.ApplyCommand([record](Document& doc, FilterContext& context) {
        // The filter's outcome is reported the same way as noise removal, and the command still
        // counts as applied.
        filters::show(filters::messagesFor(filters::DibFilter(doc.Image, record, context)));
        return true;
    });
}

} // namespace imageeditor

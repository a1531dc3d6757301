// The colour depth and palette commands of Pictorion's menus: lowering the
// depth to 2, 16, 256 or a free number of colours, loading a palette file
// (keeping the pixels' indices, or converting the picture to it), saving
// the palette, and the palette editor.

#include "imageeditor/dialogs/dialogcommands.h"

#include "filters/depth.h"
#include "filters/messages.h"
#include "filters/palfile.h"
#include "imageeditor/dialogs/depthdownform.h"
#include "imageeditor/dialogs/freedepthform.h"
#include "imageeditor/dialogs/paleditform.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "platform/dialogscript.h"
#include "platform/filedialog.h"
#include "raster/rasterio.h"

#include <cstring>

namespace imageeditor {

namespace {

const QString PaletteFilter = QStringLiteral("Tintora Paletten|*.PAL");

bool paletteSizeOf16Or256(const raster::TDibRecord& image)
{
    const int32_t count = raster::DibColorCount(image);
    return image.Bits && (count == 16 || count == 256);
}

} // namespace

// "&2 Farben (1 Bit)..." and its neighbours: target 1, 4 or 8 asks
// TDepthDownForm, target 0 TFreeDepthForm; OK converts after the undo
// snapshot, Cancel leaves everything as it was.
void DepthDownClick(TDIBMainForm& form, int32_t target)
{
    const raster::TDibRecord& image = form.document().Image;
    if (!image.Bits)
        return;
    filters::DepthDownOptions options;
    const bool ok = target == 0 ? TFreeDepthForm::Ask(&form, raster::DibBitCount(image), options)
                                : TDepthDownForm::Ask(&form, target, options);
    if (!ok)
        return;
    form.ApplyCommand(
        [options](Document& doc, filters::FilterContext& context) {
            if (!filters::DepthDownTo(doc.Image, options, context))
                return false;
            doc.Col1 = context.Col1;
            doc.Col2 = context.Col2;
            return true;
        },
        true);
}

namespace {

QString askPaletteFile(TDIBMainForm& form, bool save)
{
    platform::FileDialogOptions options;
    options.caption = save ? QStringLiteral("Palette speichern") : QStringLiteral("Palette laden");
    options.fileKind = platform::FileKind::Palettes;
    options.filter = PaletteFilter;
    options.defaultExt = QStringLiteral("PAL");
    return save ? platform::GetSaveFileName(&form, options) : platform::GetOpenFileName(&form, options);
}

// "Palette &speichern...": the palette of a 16- or 256-colour picture;
// other pictures have none to save.
} // namespace

void Palettespeichern1Click(TDIBMainForm& form)
{
    if (!paletteSizeOf16Or256(form.document().Image))
        return;
    const QString path = askPaletteFile(form, true);
    if (path.isEmpty())
        return;
    filters::show(filters::messagesFor(filters::savepal(form.document().Image, path)));
}

// "Palette &laden...": the file's colours for the picture's indices.
void Paletteladen1Click(TDIBMainForm& form)
{
    if (!form.document().Image.Bits)
        return;
    const QString path = askPaletteFile(form, false);
    if (path.isEmpty())
        return;
    form.ApplyCommand(
        [path](Document& doc, filters::FilterContext& context) {
            const filters::PaletteOutcome outcome = filters::loadpal(doc.Image, path, context);
            filters::show(filters::messagesFor(outcome));
            return outcome == filters::PaletteOutcome::Done;
        },
        true);
}

// "&Palette laden + Bild anpassen...": the picture converted to the file's
// palette, by error diffusion or the nearest colour as the user answers.
void PaletteladenBildanpassen1Click(TDIBMainForm& form)
{
    if (!form.document().Image.Bits)
        return;
    const QString path = askPaletteFile(form, false);
    if (path.isEmpty())
        return;
    form.ApplyCommand(
        [path](Document& doc, filters::FilterContext& context) {
            const filters::PaletteOutcome outcome = filters::loadpal0(doc.Image, path, context, filters::askDither);
            filters::show(filters::messagesFor(outcome));
            if (outcome != filters::PaletteOutcome::Done)
                return false;
            doc.Col1 = context.Col1;
            doc.Col2 = context.Col2;
            return true;
        },
        true);
}

// "Palette &editieren...": TPaleditForm on a copy of the palette; OK gives
// the picture the edited palette. The edit takes no undo snapshot, so the
// document is marked as changed here, or leaving would lose it unasked.
void Paletteeditieren1Click(TDIBMainForm& form)
{
    Document& doc = form.document();
    if (!paletteSizeOf16Or256(doc.Image))
        return;
    TPaleditForm editor(&form);
    editor.setPalette(doc.Image.LogPal);
    if (platform::ExecDialog(editor) != QDialog::Accepted)
        return;
    if (std::memcmp(&editor.palette(), &doc.Image.LogPal, sizeof(platform::LOGPALETTE256)) == 0)
        return;
    // A float carries copies of the old colours: it is merged first.
    doc.FinishDraging();
    if (!WritePaletteBack(doc.Image, editor.palette()))
        return;
    if (!doc.Modified) {
        doc.Modified = true;
        doc.UpdateCaption();
    }
    form.EndCommand(true);
}

} // namespace imageeditor

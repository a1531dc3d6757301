#include "imageeditor/texttool.h"

#include "filters/messages.h"
#include "imageeditor/addtextform.h"
#include "imageeditor/document.h"
#include "imageeditor/textrender.h"
#include "platform/dialogscript.h"
#include "raster/dibguard.h"

#include <QWidget>

namespace imageeditor {

void TextTool::press(const ToolEvent&)
{
    Document& doc = m_view.document();
    if (!doc.Image.Bits)
        return;
    TAddTextForm form(doc, dynamic_cast<QWidget*>(&m_view));
    if (platform::ExecDialog(form) != QDialog::Accepted)
        return;
    form.remember();

    // The text is set before anything changes, so a text without letters,
    // or one there is no memory for, leaves the picture, its selection and
    // the undo stack as they were.
    TDibRecord piece, mask;
    const TextOutcome outcome =
        RenderText(form.text(), form.textFont(), form.alignment(), doc.Image, doc.Col1, &piece, &mask);
    if (outcome == TextOutcome::Empty)
        return;
    if (outcome == TextOutcome::NoMemory) {
        filters::show(filters::noMemoryMessage());
        return;
    }
    raster::DibGuard pieceGuard(piece), maskGuard(mask);
    if (!doc.SaveForUndo())
        return;
    if (doc.HasSelection) {
        doc.FinishDraging();
        doc.ClearSelection();
    }
    // The document takes both images over, whatever comes of it.
    doc.InitDraging(pieceGuard.release(), maskGuard.release(), true, DragPlaceFloat, false, true);
}

} // namespace imageeditor

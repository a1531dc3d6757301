#pragma once
// "Perspektive/Schrägstellen": the dialog of "&Perspektive/Schrägstellen...".
// "Perspektive" squeezes the picture toward its middle line at one edge,
// "Schrägstellen" shears it; "Stärke:" (-100..100, 50) as a slider and an
// edit that follow each other; "Horizontal" or "Vertikal"; "Neuer Umriss:"
// draws the outline the picture will take. Every change is previewed at
// once on what the view shows; "&Vorschau" previews on the whole picture,
// OK applies, "A&bbrechen" gives the picture back as it was. The mode, the
// direction and the strength are remembered for the next time (on OK).

#include "filters/selection.h"
#include "imageeditor/dialogs/geometrypreview.h"
#include "imageeditor/dialogs/previewsession.h"

#include <QDialog>

class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace imageeditor {

class TPerspForm : public QDialog {
public:
    // session: the command's preview (null: the dialog previews nothing);
    // context: the document's selection and colours.
    TPerspForm(PreviewSession* session, const filters::FilterContext& context, QWidget* parent = nullptr);

    QRadioButton* PerspCheck = nullptr; // "Perspektive" (default)
    QRadioButton* SkewCheck = nullptr;  // "Schrägstellen"
    QSlider* StarkED1 = nullptr;        // -100..100, 50
    QSpinBox* StarkEd2 = nullptr;       // -100..100, 50
    QRadioButton* HorzCheck = nullptr;  // "Horizontal" (default)
    QRadioButton* VertCheck = nullptr;  // "Vertikal"
    QWidget* PaintBox1 = nullptr;       // "Neuer Umriss:"
    QPushButton* PreviewBtn = nullptr;  // "&Vorschau"
    QPushButton* ResetBtn = nullptr;    // "&Zurücksetzen": strength 0
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    int strength() const;
    bool horizontal() const;
    bool perspective() const;
    // The transform with the values shown.
    PreviewSession::Operation operation() const;

    // OK: applied to the picture, the values remembered.
    void accept() override;
    // Cancel: the picture as it was.
    void reject() override;

private:
    void changed();

    GeometryPreview m_preview;
};

bool SaveTPerspFormShot(const QString& path);

} // namespace imageeditor

#pragma once
// "Wölben": the dialog of "&Wölben...". "Normal" bulges along both axes,
// "Horizontal" or "Vertikal" along one; "Stärke:" (0.01..10, 1.4) above 1
// swells the picture outward, below 1 pinches it inward. Every change is
// previewed at once on what the view shows; "&Vorschau" previews on the
// whole picture, OK applies, "A&bbrechen" gives the picture back as it was.
// The mode and the strength are remembered for the next time (on OK).

#include "filters/selection.h"
#include "imageeditor/dialogs/geometrypreview.h"
#include "imageeditor/dialogs/previewsession.h"

#include <QDialog>

class QDoubleSpinBox;
class QPushButton;
class QRadioButton;

namespace imageeditor {

class TWoelbenForm : public QDialog {
public:
    static constexpr double DefaultStrength = 1.4;

    // session: the command's preview (null: the dialog previews nothing);
    // context: the document's selection and colours.
    TWoelbenForm(PreviewSession* session, const filters::FilterContext& context, QWidget* parent = nullptr);

    QRadioButton* BothCheck = nullptr; // "Normal" (default)
    QRadioButton* HorzCheck = nullptr; // "Horizontal"
    QRadioButton* VertCheck = nullptr; // "Vertikal"
    QDoubleSpinBox* StarkED2 = nullptr;
    QPushButton* PreviewBtn = nullptr; // "&Vorschau"
    QPushButton* ResetBtn = nullptr;   // "&Zurücksetzen": 1.4
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    bool horizontal() const;
    bool vertical() const;
    // The exponent the picture is bulged with.
    double exponent() const;
    PreviewSession::Operation operation() const;

    void accept() override;
    void reject() override;

private:
    void changed();

    GeometryPreview m_preview;
};

bool SaveTWoelbenFormShot(const QString& path);

} // namespace imageeditor

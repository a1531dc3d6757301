#pragma once
// The dialog "Helligkeit und Kontrast" of the retouch view: a brightness
// slider (-127..127) and a contrast slider (0..200, 100 leaves the
// picture). Every change of a slider, "&Vorschau" and OK hand both values
// to the preview, which the view sets; the preview always starts from the
// picture as it was when the dialog opened, so only the values shown count.
// OK closes with Accepted after one last preview, "A&bbrechen" with
// Rejected, and the view then takes the picture back.

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QSlider;

namespace editor {

class THKForm2 : public QDialog {
    Q_OBJECT
public:
    using Preview = std::function<void(int brightness, int contrast)>;

    explicit THKForm2(QWidget* parent);

    // Before each run: brightness 0, contrast 100, and what previews.
    void Prepare(Preview preview);

    int Brightness() const;
    int Contrast() const;

    // "&Vorschau", "&Zurücksetzen" and OK.
    void TrackBar1Change();
    void BacksetBitBtn3Click();
    void OkBitBtn1Click();

    QSlider* TrackBar1 = nullptr; // brightness
    QSlider* TrackBar2 = nullptr; // contrast
    QPushButton* PreviewBitBtn2 = nullptr;
    QPushButton* BacksetBitBtn3 = nullptr;
    QPushButton* OkBitBtn1 = nullptr;
    QPushButton* CancelBitBtn4 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showValues();

    Preview m_preview;
    // Set while Prepare puts the sliders back: that is no change to preview.
    bool m_preparing = false;
    QLabel* m_brightnessValue = nullptr;
    QLabel* m_contrastValue = nullptr;
};

} // namespace editor

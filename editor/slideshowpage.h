#pragma once
// The page "SlideShow" of the tab "Show": the settings of the whole show
// (background music, play bar, how the show ends, full screen) and the
// button that starts it. The controls write straight into the show's
// settings, so a running show reads them as they are and saving keeps them.

#include "show/slide.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace editor {

class SlideShowPage : public QWidget {
    Q_OBJECT
public:
    SlideShowPage(show::TShowSettings& settings, QWidget* parent);

    // Shows the settings (after a show was opened).
    void LoadSettings();

    void MidiNameBtnClick();

signals:
    // The program's setting "Automatisch sichern" was switched.
    void AutosaveToggled(bool on);
    void GoBtn1Clicked();
    void DistributeBtnClicked();

private:
    void store();

    show::TShowSettings& m_settings;
    bool m_loading = false;

    QLineEdit* MidiName = nullptr;
    QToolButton* MidiNameBtn = nullptr;
    QRadioButton* PlayLeisteCheck = nullptr;
    QRadioButton* NoPlayLeisteCheck = nullptr;
    QRadioButton* RepeatCheck = nullptr;
    QRadioButton* WaitCheck = nullptr;
    QRadioButton* QuitCheck = nullptr;
    QCheckBox* VollBildCheck = nullptr;
    QCheckBox* AutosaveCheck = nullptr;
    QCheckBox* SmoothCheck = nullptr;
    QToolButton* GoBtn1 = nullptr;
    QToolButton* DistributeBtn = nullptr;
};

} // namespace editor

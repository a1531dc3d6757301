#pragma once
// What Pictorion's colour dialogs with a preview have in common: a grid of
// labelled sliders (each with its value beside it) or other controls, and
// the buttons "&Vorschau", "&Zurücksetzen", "&OK" and "A&bbrechen".
//
// While the dialog runs on a preview session, every change of a control
// shows its effect in the view at once (PreviewSession::PreviewLive, the
// picture itself stays as it is) and "&Vorschau" applies the values to
// the whole picture (PreviewSession::Preview, never cumulative).
// "&Zurücksetzen" puts the controls back to their defaults and leaves the
// picture alone. OK and "A&bbrechen" only close the dialog; the command
// that runs it applies or cancels.
//
// The values are remembered per user (section: the dialog's class name,
// key: the control's name): a dialog opens with the values last confirmed
// with OK, the defaults the first time.

#include "imageeditor/dialogs/previewsession.h"

#include <QDialog>
#include <QString>

#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;

namespace imageeditor {

class ColourPreviewForm : public QDialog {
    Q_OBJECT
public:
    // The session the controls preview on (not owned); null for none (the
    // dialog then only collects values).
    void setSession(PreviewSession* session) { m_session = session; }

    // The dialog's adjustment with the values the controls show now.
    virtual PreviewSession::Operation operation() const = 0;

    // The controls to their defaults, without previewing.
    virtual void setDefaults();
    // Keeps the controls' values for the next opening.
    virtual void rememberValues() const;

    // "&Vorschau", "&Zurücksetzen"; a control's change.
    void PreviewBitBtn2Click();
    void BacksetBitBtn3Click();
    void ControlChange();

    QPushButton* PreviewBitBtn2 = nullptr; // "&Vorschau"
    QPushButton* BacksetBitBtn3 = nullptr; // "&Zurücksetzen"
    QPushButton* OkBitBtn1 = nullptr;      // "&OK"
    QPushButton* CancelBitBtn4 = nullptr;  // "A&bbrechen"

protected:
    // name: the class name, which is also the objectName and the settings
    // section.
    ColourPreviewForm(QWidget* parent, const char* name, const QString& caption);

    // A slider in the next row of the grid, previewing on change.
    QSlider* addSlider(const char* name, const QString& label, int minimum, int maximum, int defaultValue);
    QGridLayout* grid() const { return m_grid; }
    // After the controls: the button row, and the remembered values read.
    void finish();
    // The remembered values into the controls (the defaults when none are
    // kept); finish calls it.
    virtual void loadValues();
    // Runs fn without previewing the changes it makes.
    template <class Fn>
    void quietly(Fn fn)
    {
        const bool was = m_quiet;
        m_quiet = true;
        fn();
        m_quiet = was;
    }
    QString section() const { return objectName(); }

private:
    struct SliderEntry {
        QSlider* slider;
        QLabel* value;
        int defaultValue;
    };
    std::vector<SliderEntry> m_sliders;
    QGridLayout* m_grid = nullptr;
    PreviewSession* m_session = nullptr;
    bool m_quiet = false;
};

} // namespace imageeditor

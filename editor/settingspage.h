#pragma once
// The page "Bild Einstellungen" of the tab "Dias": the list of slides with
// their times, the controls for every setting of a slide, and the slide
// preview. The controls show the first selected slide; whatever the user
// changes in a control goes into every selected slide.

#include "show/slide.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace editor {

class ColorBox;
class EditorHost;
class SlidePreviewPane;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(EditorHost& host, QWidget* parent);

    // The rows of ImageBox anew, one per slide (the caller holds the update
    // guard), and a row selected alone.
    void FillImageBox();
    void SelectRow(int row);
    // These rows selected, the first of them current (the controls are
    // loaded by ChangeImageBox).
    void SelectRows(const std::vector<int>& rows);
    // The three number columns of every row anew.
    void UpdateListBoxTimes();
    // Loads the controls from the first selected slide.
    void ChangeImageBox();

    // The selected rows from the top, and the first of them (-1: none).
    std::vector<int> SelectedRows() const;
    int FirstSelected() const;

    SlidePreviewPane* preview() const { return m_preview; }

    // Handlers of the controls.
    void EffektListChange();
    void TransEDChange();
    void StopEDChange();
    void PossListChange();
    void SVerhCheckClick();
    void ZoomCheckClick();
    void ZoomEasingListChange();
    void KenBurnsBtnClick();
    void ShowpicClick();
    void CollageCheckClick();
    void BackColorBoxChange();
    void ShowCommentClick();
    void ComMemoChange();
    void BorderColorBoxChange();
    void BorderCheckClick();
    void TextPosChange();
    void SoundFChange();
    void StopSoundcheckClick();
    void FontBtnClick();
    void UserTextBtnClick();
    void SoundFBtnClick();
    void UpSBtnClick();
    void DownSBtnClick();
    void DelPicClick();
    void ImageBoxDblClick();

signals:
    void AddFilesBtnClicked();
    void PlayBtnClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls(QTabWidget* tabs);
    // Writes into every selected slide, unless the update guard is set.
    void writeSelected(const std::function<void(show::TSlideRecord&)>& write);
    // After the slide of row from moved to row to: both lists rebuilt, the
    // selection moved with it.
    void moveRow(int from, int to);
    void setControlsEnabled(bool enabled);
    void loadControls(const show::TSlideRecord& slide);
    void editFirstSelected();
    show::TSlideRecord* slideAt(int row) const;

    EditorHost& m_host;
    show::ShowDocument& m_show;

    QTreeWidget* ImageBox = nullptr;
    QToolButton* UpSBtn = nullptr;
    QToolButton* DownSBtn = nullptr;
    QToolButton* DelPic = nullptr;
    QToolButton* PlayBtn = nullptr;
    QToolButton* AddFilesBtn = nullptr;
    SlidePreviewPane* m_preview = nullptr;

    QComboBox* EffektList = nullptr;
    QComboBox* PossList = nullptr;
    QCheckBox* SVerhCheck = nullptr;
    QCheckBox* ZoomCheck = nullptr;
    QComboBox* ZoomEasingList = nullptr;
    QToolButton* KenBurnsBtn = nullptr;
    QCheckBox* Showpic = nullptr;
    QCheckBox* CollageCheck = nullptr;
    QCheckBox* PreviewFxCheck = nullptr;
    QSpinBox* TransED = nullptr;
    QSpinBox* StopED = nullptr;
    ColorBox* BackColorBox = nullptr;
    QCheckBox* ShowComment = nullptr;
    QPlainTextEdit* ComMemo = nullptr;
    ColorBox* BorderColorBox = nullptr;
    QCheckBox* BorderCheck = nullptr;
    QToolButton* FontBtn = nullptr;
    QComboBox* TextPos = nullptr;
    QToolButton* UserTextBtn = nullptr;
    QLineEdit* SoundF = nullptr;
    QToolButton* SoundFBtn = nullptr;
    QRadioButton* StopSoundcheck = nullptr;
    QRadioButton* SoundWeiter = nullptr;
    std::vector<QWidget*> m_settingControls;
};

} // namespace editor

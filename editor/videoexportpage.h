#pragma once
// The page "Video-Export" of the tab "Show": the video's frame rate and
// size, the optional sound track and the button that exports.

#include "export/videoexport.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace editor {

class VideoExportPage : public QWidget {
    Q_OBJECT
public:
    explicit VideoExportPage(QWidget* parent);

    // What the controls say, as whole numbers.
    exports::VideoSettings Settings() const;

    void AVIWAVFilenameBtnClick();

signals:
    void VideoExportClicked();

private:
    QSpinBox* PPSEd = nullptr;
    QSpinBox* breited = nullptr;
    QSpinBox* hoched = nullptr;
    QLineEdit* AVIWAVFilenameEd = nullptr;
    QToolButton* AVIWAVFilenameBtn = nullptr;
    QCheckBox* DrivenCheck = nullptr;
    QToolButton* VideoExport = nullptr;
};

} // namespace editor

#pragma once
// The page "Web FotoAlbum" of the tab "Show": the design, the look of the
// overview and detail pages, a note on uploading, and the button that
// writes the album.

#include "export/webalbum.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace editor {

class ColorBox;

class WebAlbumPage : public QWidget {
    Q_OBJECT
public:
    explicit WebAlbumPage(QWidget* parent);

    // Lists the designs in templateFolder (each subfolder) and selects the
    // first; the folder is remembered for Options().
    void LoadDesigns(const QString& templateFolder);

    // What the controls say; DesignFolder is "" when no design is listed.
    exports::AlbumOptions Options() const;

signals:
    void WebgoBtnClicked();

private:
    QString m_templateFolder;
    QComboBox* TemplateBox = nullptr;
    QTabWidget* WebPages = nullptr;
    QLineEdit* CaptionED = nullptr;
    QPlainTextEdit* FreeText = nullptr;
    QSpinBox* AnzEd = nullptr;
    QSpinBox* BorderEd = nullptr;
    QSpinBox* WebBreitEd = nullptr;
    QSpinBox* WebHochEd = nullptr;
    QCheckBox* backlink = nullptr;
    ColorBox* BKColorBox = nullptr;
    ColorBox* BKColorBox2 = nullptr;
    QLineEdit* Caption2ED = nullptr;
    QSpinBox* Border2ED = nullptr;
    QToolButton* WebgoBtn = nullptr;
};

// The page with its defaults and the designs shipped beside the program,
// as a PNG at path.
bool SaveWebAlbumPageShot(const QString& path);

} // namespace editor

#pragma once
// The dialog "SlideShow weitergeben": where the show and the files it needs
// are to be gathered.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace editor {

class TDistributeForm : public QDialog {
    Q_OBJECT
public:
    // folder: where the file box's browser starts while the box is empty
    // ("": where the last export went, else the home folder).
    TDistributeForm(const QString& folder, QWidget* parent);

    // The chosen show file, with ".sli" added to a name without extension.
    QString FileName() const;

    QLineEdit* FileED = nullptr;
    QPushButton* OkBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void browse();

    QString m_folder;
    QToolButton* m_browse = nullptr;
};

} // namespace editor

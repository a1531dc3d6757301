/*
 * Builds the dialog that asks for the file a show is to be gathered into: a banner, a file name
 * box with a browse button, and OK and cancel buttons. OK stays disabled while the box is empty.
 * The browse button fills the box from a save dialog, and once the dialog is accepted FileName
 * gives the caller the box's text.
 */
#include "editor/distributeform.h"

#include "editor/banner.h"
#include "platform/filedialog.h"
#include "platform/paths.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace editor {

TDistributeForm::TDistributeForm(const QString& folder, QWidget* parent) : QDialog(parent), m_folder(folder)
{
    setObjectName(QStringLiteral("TDistributeForm"));
    setWindowTitle(QStringLiteral("SlideShow weitergeben"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeBanner(QStringLiteral("Weitergeben - Alle Bilder in ein Verzeichnis kopieren"), this));
    auto* text = new QLabel(
        QStringLiteral("Alle Bilder zusammen mit der SlideShow-Datei in einem  Verzeichnis speichern."), this);
    layout->addWidget(text);
    layout->addWidget(new QLabel(QStringLiteral("Dateiname:"), this));
    QHBoxLayout* row = MakeFileBox(this, "FileED", QStringLiteral("Datei w\u00e4hlen"), FileED, m_browse);
    // Wider than the 320 that MakeFileBox sets.
    FileED->setMinimumWidth(360);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("&OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("A&bbrechen"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The dialog takes the size of its layout and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    OkBtn->setEnabled(false);
    connect(FileED, &QLineEdit::textChanged, this, [this](const QString& t) { OkBtn->setEnabled(!t.isEmpty()); });
    connect(m_browse, &QToolButton::clicked, this, &TDistributeForm::browse);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TDistributeForm::FileName() const
{
    QString name = FileED->text().trimmed();
    // A name without an extension gets one: "show" becomes "show.sli", while an empty box stays
    // empty.
    if (!name.isEmpty() && platform::ExtractFileExt(name).isEmpty())
        name += QStringLiteral(".sli");
    return name;
}

void TDistributeForm::browse()
{
    platform::FileDialogOptions options;
    // The browser starts in the folder of the name typed so far, and in m_folder only while the
    // box is empty.
    options.folder = FileED->text().isEmpty() ? m_folder : platform::ExtractFilePath(FileED->text());
    options.filter = QStringLiteral("SlideShow-Dateien|*.sli");
    options.defaultExt = QStringLiteral("sli");
    options.fileKind = platform::FileKind::Exports;
    const QString file = platform::GetSaveFileName(this, options);
    if (!file.isEmpty())
        FileED->setText(file);
}

void TDistributeForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred after the base class has shown it, so that its frame geometry is known.
    CentreOnScreen(*this);
}

} // namespace editor

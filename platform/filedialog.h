#pragma once
// The common file dialogs (open one file, open several, save), taking the
// filters in the form the programs give them ("Lumivox-Dateien|*.sli",
// pairs of description and masks separated by "|"). A default extension
// is added to a chosen name that has none. The save dialog asks before an
// existing file is overwritten.
//
// Where a dialog starts: the folder its caller names, when that is a
// folder; otherwise the start folder of the kind of file it is for (the
// folder last chosen in a dialog of that kind, else the user's own, see
// platform/userfolders.h). A chosen file's folder is remembered for its
// kind. The dialogs are Qt's own (never the desktop's), so they speak the
// program's German and show sizes and dates the German way.
//
// Tests install a FileDialogScript: the dialogs are then recorded instead
// of shown and answered from the script's queue (Cancel when it is empty).

#include "platform/userfolders.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class QWidget;

namespace platform {

struct FileDialogOptions {
    QString caption;
    QString folder;        // where the dialog starts; "" for the kind's start folder
    QString filter;        // "Text|*.a;*.b|Text|*.c"
    QString defaultExt;    // without its dot; "" for none
    FileKind fileKind = FileKind::Other; // what the files are, for the folder remembered
};

// The folder a dialog with these options starts in (with a trailing "/").
QString DialogStartFolder(const FileDialogOptions& options);

// The chosen file, or "" on Cancel.
QString GetOpenFileName(QWidget* parent, const FileDialogOptions& options);
// The chosen files in the order the dialog gives them; empty on Cancel.
QStringList GetOpenFileNames(QWidget* parent, const FileDialogOptions& options);
QString GetSaveFileName(QWidget* parent, const FileDialogOptions& options);
// The same, telling in filterIndex which entry of the filter (1-based) was
// chosen when the file was.
QString GetSaveFileName(QWidget* parent, const FileDialogOptions& options, int& filterIndex);

// "Text|*.a;*.b" as Qt's name filters: "Text (*.a *.b)". A filter that is
// already in Qt's form is taken as it is.
QStringList qtNameFilters(const QString& filter);

enum class FileDialogKind { Open, OpenMany, Save };

struct ShownFileDialog {
    FileDialogKind kind;
    FileDialogOptions options;
    QString startFolder; // where it started (DialogStartFolder)
};

class FileDialogScript {
public:
    FileDialogScript();
    ~FileDialogScript();
    FileDialogScript(const FileDialogScript&) = delete;
    FileDialogScript& operator=(const FileDialogScript&) = delete;

    // Queues the files chosen in the next dialog; an empty list is Cancel.
    void choose(const QStringList& files) { m_answers.push_back({files}); }
    void choose(const QString& file) { m_answers.push_back({QStringList{file}}); }
    // A file chosen with the filter's entry filterIndex (1-based).
    void choose(const QString& file, int filterIndex) { m_answers.push_back({QStringList{file}, filterIndex}); }
    void cancel() { m_answers.push_back({}); }
    const std::vector<ShownFileDialog>& shown() const { return m_shown; }

private:
    friend QStringList runFileDialog(QWidget*, FileDialogKind, const FileDialogOptions&, int*);
    struct Answer {
        QStringList files;
        int filterIndex = 1;
    };
    std::deque<Answer> m_answers;
    std::vector<ShownFileDialog> m_shown;
    FileDialogScript* m_previous = nullptr;
};

} // namespace platform

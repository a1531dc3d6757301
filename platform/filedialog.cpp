/*
 * Runs every common file dialog through runFileDialog. That routine either shows Qt's non-native
 * QFileDialog or, while a FileDialogScript is installed, records the request and answers it from
 * the script's queue. Scripts form a stack through g_script and each one's m_previous, so they
 * must be destroyed in reverse order of construction. After a dialog, save names get the default
 * extension and single-file kinds are cut to one name. The first file's folder is then remembered
 * for the options' file kind; the Get... functions only choose the kind and unwrap the list.
 */
#include "platform/filedialog.h"

#include "platform/filelistmodel.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

namespace platform {

namespace {
// The innermost installed script, or null when dialogs are really shown; only FileDialogScript's
// constructor and destructor change it.
FileDialogScript* g_script = nullptr;

// A chosen name without an extension gets the default one.
QString withDefaultExt(const QString& file, const QString& defaultExt)
{
    // ExtractFileExt decides whether the name has an extension: "brief" with "sli" becomes
    // "brief.sli", while "brief.txt" stays as it is.
    if (defaultExt.isEmpty() || !ExtractFileExt(file).isEmpty())
        return file;
    return file + QChar('.') + defaultExt;
}
} // namespace

QStringList qtNameFilters(const QString& filter)
{
    // Without a "|" the text is taken as Qt filters already, several separated by ";;"; an empty
    // filter gives no filters at all.
    if (!filter.contains(QChar('|')))
        return filter.isEmpty() ? QStringList() : filter.split(QStringLiteral(";;"));
    const QStringList parts = filter.split(QChar('|'));
    QStringList filters;
    // Parts are read in pairs (description, masks); a trailing description without masks is
    // dropped. For example, "Bilder|*.bmp; *.jpg" gives "Bilder (*.bmp *.jpg)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts[i + 1].split(QChar(';'), Qt::SkipEmptyParts);
        for (QString& mask : masks)
            mask = mask.trimmed();
        // A description containing "(" is cut before it and then given the masks part afresh, so
        // "Text (*.txt)|*.txt;*.log" shows "Text (*.txt *.log)".
        QString text = parts[i];
        // A description that already names its masks keeps its own text.
        if (!text.contains(QChar('(')))
            text += QStringLiteral(" (") + masks.join(QChar(' ')) + QChar(')');
        else
            text = text.left(text.indexOf(QChar('('))).trimmed() + QStringLiteral(" (") + masks.join(QChar(' ')) + QChar(')');
        filters << text;
    }
    return filters;
}

QString DialogStartFolder(const FileDialogOptions& options)
{
    // The named folder is used only when it exists as a directory; it is made absolute and given a
    // trailing delimiter.
    if (!options.folder.isEmpty() && QFileInfo(options.folder).isDir())
        return IncludeTrailingPathDelimiter(QDir(options.folder).absolutePath());
    return StartFolder(options.fileKind);
}

// Pushes this script: it replaces the one installed before and restores it on destruction.
FileDialogScript::FileDialogScript() : m_previous(g_script)
{
    g_script = this;
}

FileDialogScript::~FileDialogScript()
{
    g_script = m_previous;
}

QStringList runFileDialog(QWidget* parent, FileDialogKind kind, const FileDialogOptions& options, int* filterIndex)
{
    QStringList files;
    // 1 is the first filter; it stays 1 on Cancel.
    int chosenFilter = 1;
    const QString start = DialogStartFolder(options);
    if (g_script) {
        // Every request is recorded with its start folder, answered or not; an empty queue leaves
        // files empty, which callers read as Cancel.
        g_script->m_shown.push_back({kind, options, start});
        if (!g_script->m_answers.empty()) {
            files = g_script->m_answers.front().files;
            chosenFilter = g_script->m_answers.front().filterIndex;
            g_script->m_answers.pop_front();
        }
    } else {
        QFileDialog dialog(parent, options.caption, start);
        // Qt's dialog, whatever the desktop offers: it speaks German and
        // shows the German sizes and dates of FileListModel.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The dialog is the proxy model's parent, so the model is freed with the dialog.
        dialog.setProxyModel(new FileListModel(&dialog));
        dialog.setNameFilters(qtNameFilters(options.filter));
        if (!options.defaultExt.isEmpty())
            dialog.setDefaultSuffix(options.defaultExt);
        switch (kind) {
        case FileDialogKind::Open: dialog.setFileMode(QFileDialog::ExistingFile); break;
        case FileDialogKind::OpenMany: dialog.setFileMode(QFileDialog::ExistingFiles); break;
        case FileDialogKind::Save:
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            break;
        }
        if (dialog.exec() == QDialog::Accepted) {
            files = dialog.selectedFiles();
            // Qt's position is 0-based and indexOf gives -1 when nothing matches; adding 1 and
            // clamping to at least 1 gives the 1-based index, e.g. the second filter gives 2.
            chosenFilter = std::max<int>(1, int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1);
        }
    }
    if (filterIndex)
        *filterIndex = chosenFilter;
    // Also applied to scripted answers, so tests get the same names as a real dialog.
    if (kind == FileDialogKind::Save) {
        for (QString& file : files)
            file = withDefaultExt(file, options.defaultExt);
    }
    // Single-file kinds keep only the first name, even when a script queued several.
    if (kind != FileDialogKind::OpenMany && files.size() > 1)
        files = files.mid(0, 1);
    // Only a chosen file updates the remembered folder; Cancel leaves it as it was.
    if (!files.isEmpty())
        RememberFolder(options.fileKind, ExtractFilePath(files.constFirst()));
    return files;
}

QString GetOpenFileName(QWidget* parent, const FileDialogOptions& options)
{
    const QStringList files = runFileDialog(parent, FileDialogKind::Open, options, nullptr);
    return files.isEmpty() ? QString() : files.constFirst();
}

QStringList GetOpenFileNames(QWidget* parent, const FileDialogOptions& options)
{
    return runFileDialog(parent, FileDialogKind::OpenMany, options, nullptr);
}

QString GetSaveFileName(QWidget* parent, const FileDialogOptions& options)
{
    const QStringList files = runFileDialog(parent, FileDialogKind::Save, options, nullptr);
    return files.isEmpty() ? QString() : files.constFirst();
}

QString GetSaveFileName(QWidget* parent, const FileDialogOptions& options, int& filterIndex)
{
    const QStringList files = runFileDialog(parent, FileDialogKind::Save, options, &filterIndex);
    return files.isEmpty() ? QString() : files.constFirst();
}

} // namespace platform

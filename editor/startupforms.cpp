/*
 * Lists the start-up windows by class name and caption, and creates each one as a child of the
 * main window in list order.
 */
#include "editor/startupforms.h"

#include "imageeditor/dibmainform.h"
#include "show/showform.h"

namespace editor {

const QList<StartupForm>& StartupFormList()
{
    // The other dialogs are made when they are used, each for its run.
    static const QList<StartupForm> list = {
        {"TDIBMainForm", "Lumivox: Pictorion"},
        {"TShowForm", ""},
    };
    return list;
}

QList<QWidget*> CreateStartupForms(QWidget* mainWindow, const QString& programFolder)
{
    QList<QWidget*> forms;
    for (const StartupForm& entry : StartupFormList()) {
        const QString name = QLatin1String(entry.name);
        // Creation goes by name: an entry with any other name makes no window, and the caption is
        // not used here.
        if (name == QLatin1String("TShowForm"))
            forms << new show::TShowForm(mainWindow);
        else if (name == QLatin1String("TDIBMainForm"))
            forms << new imageeditor::TDIBMainForm(mainWindow, programFolder);
    }
    return forms;
}

} // namespace editor

#pragma once
// The windows the editor makes at start-up, after its main window and in
// this order, each once for the life of the program: the image editor and
// the show window. Every other dialog is made when it is used.

#include <QList>
#include <QWidget>

namespace editor {

struct StartupForm {
    const char* name;    // the window's class name and objectName
    const char* caption; // UTF-8
};

// The start-up list, TShowForm last.
const QList<StartupForm>& StartupFormList();

// Makes every window of the list as a child of mainWindow, in order, and
// returns them in that order. programFolder is the one the image editor
// window starts its file dialogs in.
QList<QWidget*> CreateStartupForms(QWidget* mainWindow, const QString& programFolder = QString());

} // namespace editor

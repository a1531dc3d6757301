// LumivoxPlayer: plays one show file and ends.
//
//   LumivoxPlayer [SHOW.sli]

#include "platform/datafolder.h"
#include "platform/language.h"
#include "platform/memory.h"
#include "player/mainform.h"
#include "show/picturestore.h"

#include <QApplication>

int main(int argc, char** argv)
{
    platform::GiveBackBigBlocks();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivox 3.0"));
    // The menu entry the window belongs to, and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("de.korvan.LumivoxPlayer"));
    QApplication::setWindowIcon(platform::ProgramIcon());
    const show::PictureStoreSession pictureStore;
    // The open dialog speaks German, whatever the system's language.
    const platform::GermanLanguage german;
    player::TMainForm mainForm(app.arguments().mid(1));
    mainForm.show();
    return app.exec();
}

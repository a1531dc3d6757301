// editorcrash SHOW.sli
//
// The editor's main window on the show, changed three times through its
// controls as a user does: slide 2's effect chosen, a comment typed on
// slide 1, slide 4 removed. Then it waits until the window has autosaved
// the changes by itself, prints "autosaved", and waits to be killed.

#include "editor/mainform.h"
#include "show/picturestore.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>

namespace {

void clickRow(editor::TMainForm& form, int row)
{
    auto* box = form.findChild<QTreeWidget*>(QStringLiteral("ImageBox"));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->topLevelItem(row)).center());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const show::PictureStoreSession store;
    if (argc < 2)
        return 2;
    editor::TMainForm form({QString::fromLocal8Bit(argv[1])}, QDir::tempPath());
    form.show();
    QDeadlineTimer opened(30000);
    while (form.document().Slides.Count() == 0 && !opened.hasExpired())
        QTest::qWait(10);
    if (form.document().Slides.Count() != 4)
        return 3;
    form.findChild<QTabWidget*>(QStringLiteral("MainPages"))->setCurrentIndex(1);
    QTest::qWait(10);

    clickRow(form, 1);
    form.findChild<QComboBox*>(QStringLiteral("EffektList"))->setCurrentIndex(7);
    QTest::qWait(10);
    clickRow(form, 0);
    auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("ComMemo"));
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("Am Strand"));
    clickRow(form, 3);
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("DelPic")), Qt::LeftButton);

    // The window autosaves by itself, a few seconds after the last change.
    QDeadlineTimer written(60000);
    while (!(form.autosaver().slot() && form.autosaver().slot()->hasData() && !form.autosaver().busy()) &&
           !written.hasExpired())
        QTest::qWait(50);
    if (written.hasExpired())
        return 4;
    std::printf("autosaved\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

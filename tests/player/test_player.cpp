/*
 * Tests the player's main window: its designed look, opening a show into its document, staying put
 * when a show is missing or has no visible slide, playing a show given on the command line exactly
 * once, and where its open dialog starts. Each test writes its shows into a temporary folder with
 * writeShow and hands them over either as the form's argument list or through the Open button. A
 * MessageBoxScript or FileDialogScript in scope records what would have been shown, so no test
 * waits on a user. One test starts the player as its own process, offscreen and with a dummy audio
 * driver, and expects it to end by itself.
 */
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "player/mainform.h"
#include "raster/rasterio.h"
#include "show/showfile.h"
#include "tests/testutil.h"
#include "tests/userhome.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A short show: two slides of 100 + 200 ms.
void writeShow(const QString& path, int32_t endMode, bool visible)
{
    show::ShowDocument show;
    for (int i = 0; i < 2; ++i) {
        show::TSlideRecord* s = show::AddNewSlide(show, testutil::patternImage(16, 12, 24, uint32_t(i)),
                                                  QStringLiteral("/bilder/%1.jpg").arg(i));
        s->TransTime = 100;
        s->PauseTime = 200;
        s->Effect = 1;
        // With no slide visible the show is one the player opens but does not play, as
        // AMissingOrInvisibleShowLeavesTheWindowWaiting and TheOpenDialogStartsWhereShowsAre
        // expect.
        s->PictureVisible = visible;
    }
    show.Settings.EndMode = endMode;
    show.Settings.FullScreen = false;
    show.Settings.MusicFile = QStringLiteral("/gibt/es/nicht.mid");
    // A failed ASSERT only leaves writeShow, so the calling test goes on and fails on the file
    // instead.
    ASSERT_TRUE(show::SaveFile(show, path, false));
}

} // namespace

TEST(Player, TheMainWindowAsDesigned)
{
    player::TMainForm form({});
    EXPECT_EQ(form.windowTitle(), "KOR-VAN Lumivox Player 3.0 - [Unbenannt.sli]");
    EXPECT_EQ(form.size(), QSize(436, 178));
    auto* open = form.findChild<QToolButton*>("OpenBtn");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), QString::fromUtf8("\u00d6&ffnen..."));
    EXPECT_EQ(open->toolTip(), QString::fromUtf8("SlideShow \u00f6ffnen..."));
    EXPECT_EQ(form.document().Slides.GrowBy(), 1u);
    EXPECT_TRUE(form.ShowForm());
}

TEST(Player, OpensAShowIntoItsFieldsWithProgress)
{
    QTemporaryDir dir;
    writeShow(dir.filePath("reise.sli"), show::emWaitKey, true);
    player::TMainForm form({});
    form.SetProStatus(40);
    EXPECT_EQ(form.ProStatus(), 40);
    ASSERT_TRUE(form.OpenFile(dir.filePath("reise.sli")));
    EXPECT_EQ(form.windowTitle(), "KOR-VAN Lumivox Player 3.0 - [reise.sli]");
    EXPECT_EQ(form.document().Slides.Count(), 2u);
    EXPECT_EQ(form.document().Settings.EndMode, show::emWaitKey);
    EXPECT_FALSE(form.document().Settings.FullScreen);
    EXPECT_EQ(form.ProStatus(), 0); // reset once the pictures are in
}

TEST(Player, AMissingOrInvisibleShowLeavesTheWindowWaiting)
{
    QTemporaryDir dir;
    writeShow(dir.filePath("leer.sli"), show::emQuit, false);
    struct Case {
        QString file;
        QStringList messages;
    };
    const Case cases[] = {
        {dir.filePath("fehlt.sli"), {QString::fromUtf8("Lumivox \u00f6ffnen: Konnte die Datei fehlt.sli nicht \u00f6ffnen!")}},
        {dir.filePath("leer.sli"), {}},
    };
    for (const Case& c : cases) {
        platform::MessageBoxScript script;
        player::TMainForm form({c.file});
        form.show();
        // Two turns of the event loop let the work the form queues on being shown run before the
        // checks.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(script.texts(), c.messages);
        EXPECT_FALSE(form.Played());
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.ShowForm()->isVisible());
    }
}

TEST(Player, PlaysAShowGivenOnTheCommandLineAndEnds)
{
    QTemporaryDir dir;
    writeShow(dir.filePath("kurz.sli"), show::emQuit, true);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    p.setProcessEnvironment(env);
    // QT_QPA_PLATFORM=offscreen and SDL_AUDIODRIVER=dummy let the player run with no display or
    // sound device; with emQuit it should stop after both slides, about 2 × (100 + 200) ms, well
    // inside the 30 s wait.
    p.start(QStringLiteral(LUMIVOX_PLAYER), {dir.filePath("kurz.sli")});
    ASSERT_TRUE(p.waitForFinished(30000)) << "the player did not end by itself";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(Player, TakesARelativeShowNameFromTheWorkingFolderAndPlaysItOnce)
{
    QTemporaryDir dir;
    writeShow(dir.filePath("reise.sli"), show::emQuit, true);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    platform::MessageBoxScript script;
    player::TMainForm form({QStringLiteral("reise.sli")});
    // The working folder is restored right after the form is built, so the test only passes if the
    // relative name was resolved during construction.
    QDir::setCurrent(before);

    // Ends every show as soon as its window is up, and counts them.
    int shows = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (form.ShowForm()->isVisible()) {
            ++shows;
            form.ShowForm()->ExitBtnClick();
        }
    });
    // Polling every 5 ms closes each show window soon after it appears, so the count tells how
    // many times a show was started.
    closer.start(5);
    form.show();
    // At most 20 turns of up to 50 ms each, stopping early once the form reports it has played.
    for (int i = 0; i < 20 && !form.Played(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join('\n').toStdString();
    EXPECT_EQ(form.windowTitle(), "KOR-VAN Lumivox Player 3.0 - [reise.sli]");
    EXPECT_EQ(form.document().Slides.Count(), 2u);
    EXPECT_TRUE(form.Played());
    EXPECT_EQ(shows, 1);

    // Shown again (as after minimising), the window starts nothing.
    form.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(form.ShowForm()->isVisible());
}

// The open dialog starts where a show was last opened or saved (by either
// program), else in the user's home folder; never in the program's folder.
TEST(Player, TheOpenDialogStartsWhereShowsAre)
{
    testutil::PrivateHome home;
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).canonicalPath() + QChar('/');
    // A show without a visible slide: opened, it leaves the window waiting.
    writeShow(folder + "leer.sli", show::emQuit, false);
    player::TMainForm form({});
    auto* open = form.findChild<QToolButton*>("OpenBtn");
    platform::FileDialogScript script;
    script.choose(folder + "leer.sli");
    open->click();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].kind, platform::FileDialogKind::Open);
    EXPECT_EQ(script.shown()[0].options.filter, "Lumivox-Dateien|*.sli");
    EXPECT_EQ(script.shown()[0].options.defaultExt, "sli");
    // Nothing has been opened yet in the private home, so the first dialog starts in the home
    // folder.
    EXPECT_EQ(script.shown()[0].startFolder, home.path());
    EXPECT_EQ(form.windowTitle(), "KOR-VAN Lumivox Player 3.0 - [leer.sli]");
    EXPECT_FALSE(form.Played());

    open->click();
    ASSERT_EQ(script.shown().size(), 2u);
    // The second dialog starts in the folder of the show chosen first, even though that show was
    // never played.
    EXPECT_EQ(script.shown()[1].startFolder, folder);
}

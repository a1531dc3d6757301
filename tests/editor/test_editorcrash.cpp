// A user changes three things in the editor, the editor is killed, the
// user starts it again and answers Ja: the three changes are there, the
// show is marked changed and the caption names its own file.

#include "editor/mainform.h"
#include "platform/msgbox.h"
#include "show/picturestore.h"
#include "show/recovery.h"
#include "show/showfile.h"
#include "tests/statehome.h"
#include "tests/testutil.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void makeShow(const QString& path)
{
    show::ShowDocument made;
    for (uint32_t i = 0; i < 4; ++i)
        show::AddNewSlide(made, testutil::patternImage(64, 48, 24, i + 1), QStringLiteral("/bilder/b%1.jpg").arg(i));
    ASSERT_TRUE(show::SaveFile(made, path, false));
    show::ClearSlides(made.Slides);
}

// The editor program changed three times and killed once it autosaved.
void changeAndKill(const QString& showPath, const QString& state, const QString& cache)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(LUMIVOX_EDITOR_CRASH), {showPath});
    ASSERT_TRUE(program.waitForStarted(30000));
    QByteArray said;
    while (!said.contains("autosaved") && program.state() == QProcess::Running) {
        program.waitForReadyRead(1000);
        said += program.readAllStandardOutput();
    }
    ASSERT_TRUE(said.contains("autosaved")) << program.exitCode() << program.readAllStandardError().toStdString();
    program.kill();
    ASSERT_TRUE(program.waitForFinished(30000));
}

} // namespace

TEST(EditorCrash, TheChangesComeBackAfterTheEditorWasKilled)
{
    QTemporaryDir dir;
    testutil::PrivateStateHome state;
    const QString cache = dir.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkpath(cache));
    const QString showPath = dir.filePath(QStringLiteral("urlaub.sli"));
    makeShow(showPath);
    const QByteArray original = testutil::readFile(showPath);
    changeAndKill(showPath, state.path(), cache);
    EXPECT_EQ(testutil::readFile(showPath), original); // never written without the user

    ASSERT_EQ(show::FindRecoveries().size(), 1u);
    platform::MessageBoxScript boxes;
    boxes.answer(platform::MsgAnswer::Yes);
    editor::TMainForm form({}, dir.path());
    form.show();
    QTest::qWait(50); // the window asks once it is shown
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(
        QStringLiteral("Lumivox wurde nicht ordnungsgem\u00e4\u00df beendet. Soll die SlideShow urlaub.sli (gesichert um ")))
        << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNo);

    show::ShowDocument& show = form.document();
    ASSERT_EQ(show.Slides.Count(), 3u);
    EXPECT_EQ(show::StringText(show.slide(0)->Comment), QStringLiteral("Am Strand"));
    EXPECT_EQ(show.slide(1)->Effect, 7);
    EXPECT_EQ(show::StringText(show.slide(2)->FileName), QStringLiteral("/bilder/b2.jpg"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("KOR-VAN Lumivox 3.0 - [urlaub.sli]"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("ChangedPanel"))->text(), QStringLiteral("Ge\u00e4ndert"));
    EXPECT_TRUE(show::FindRecoveries().empty()); // answered: not asked again
    // Speichern writes the show's own file, with the changes.
    form.SaveBtnClick();
    show::ShowDocument back;
    ASSERT_TRUE(show::OpenFile(back, showPath));
    EXPECT_EQ(back.Slides.Count(), 3u);
    EXPECT_EQ(show::StringText(back.slide(0)->Comment), QStringLiteral("Am Strand"));
    show::ClearSlides(back.Slides);
    form.autosaver().closedNormally();
}

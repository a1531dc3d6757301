// The page "Video-Export" as a user meets it: MP4 and a size chosen through
// the controls, the export started from the editor's window and its file
// checked; "Abbrechen" in the middle keeps a valid shorter video, for the
// MP4 and for the AVI made without time pressure (there Escape does too);
// a sound file that cannot be read is told and leaves no file.

#include "editor/mainform.h"
#include "editor/videoexportpage.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "show/showfile.h"
#include "tests/export/mp4probe.h"
#include "tests/testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct EditorWithShow {
    QTemporaryDir dir;
    std::unique_ptr<editor::TMainForm> form;

    explicit EditorWithShow(int pause)
    {
        {
            show::ShowDocument doc;
            for (uint32_t colour : {0x0000FFu, 0x00FF00u}) {
                show::TSlideRecord* s = show::AddNewSlide(doc, testutil::solidImage(64, 48, colour), "/b/x.jpg");
                s->TransTime = 0;
                s->PauseTime = pause;
            }
            platform::MessageBoxScript quiet;
            EXPECT_TRUE(show::SaveFile(doc, dir.filePath("show.sli"), false));
            show::ClearSlides(doc.Slides);
        }
        form = std::make_unique<editor::TMainForm>(QStringList(), dir.path());
        EXPECT_TRUE(form->OpenFile(dir.filePath("show.sli")));
    }
    ~EditorWithShow() { show::ClearSlides(form->document().Slides); }

    template <typename T> T* find(const char* name) const
    {
        T* widget = form->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    // Exports into name with what the page says.
    void exportAs(const QString& name, const char* filter = "MP4-Dateien (*.mp4)|*.mp4")
    {
        platform::FileDialogScript files;
        files.choose(dir.filePath(name));
        find<QToolButton>("VideoExport")->click();
        ASSERT_EQ(files.shown().size(), 1u);
        EXPECT_EQ(files.shown()[0].options.filter, filter);
    }
};

// A click and a key press as the window system hands them over: queued,
// taken when the program next looks at its events.
void postClick(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        w, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void postKey(QWidget* w, int key)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

} // namespace

TEST(VideoExportPage, Mp4InHdChosenOnTheTab)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    EditorWithShow e(500);
    auto* format = e.find<QComboBox>("FormatBox");
    auto* sizes = e.find<QComboBox>("SizeBox");
    EXPECT_EQ(format->itemText(0), "AVI (unkomprimiert)");
    EXPECT_FALSE(sizes->isEnabled()); // the AVI keeps its own sizes
    format->setCurrentIndex(format->findText("MP4 (H.264)"));
    ASSERT_TRUE(sizes->isEnabled());
    sizes->setCurrentIndex(sizes->findText(QStringLiteral("HD 1280 \u00d7 720")));
    EXPECT_EQ(e.find<QSpinBox>("breited")->value(), 1280);
    EXPECT_EQ(e.find<QSpinBox>("hoched")->value(), 720);
    auto* rates = e.find<QComboBox>("Mp4FpsBox");
    rates->setCurrentIndex(rates->findText("25"));

    e.exportAs("film");
    const QString file = e.dir.filePath("film.mp4");
    // Two slides of 500 ms at 25 frames per second.
    EXPECT_EQ(mp4probe::probe(file, "v:0", "codec_name,width,height,r_frame_rate,nb_frames"),
              QStringList({"codec_name=h264", "width=1280", "height=720", "r_frame_rate=25/1", "nb_frames=25"}));
    EXPECT_EQ(mp4probe::decodeComplaints(file), QString());
    EXPECT_EQ(e.find<QLabel>("Mp4Remaining")->text(), "Fertig: 25 Bilder");
    EXPECT_FALSE(e.find<QPushButton>("Mp4CancelBtn")->isEnabled());

    // A size typed by hand is no longer "HD".
    e.find<QSpinBox>("breited")->setValue(1000);
    EXPECT_EQ(sizes->currentText(), QStringLiteral("Eigene Gr\u00f6\u00dfe"));
}

TEST(VideoExportPage, AbbrechenKeepsAValidShorterVideoAndFailuresAreTold)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    EditorWithShow e(2000);
    auto* format = e.find<QComboBox>("FormatBox");
    format->setCurrentIndex(1);
    e.find<QSpinBox>("breited")->setValue(160);
    e.find<QSpinBox>("hoched")->setValue(120);
    auto* cancel = e.find<QPushButton>("Mp4CancelBtn");
    auto* bar = e.find<QProgressBar>("Mp4Progress");
    // Halfway through the user presses "Abbrechen".
    const auto connection = QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        if (value >= 50 && cancel->isEnabled())
            cancel->click();
    });
    e.exportAs("halb.mp4");
    QObject::disconnect(connection);
    const QString file = e.dir.filePath("halb.mp4");
    const double frames = mp4probe::probeNumber(file, "v:0", "nb_read_frames", true);
    // 4000 ms at 30 frames per second would be 120 frames.
    EXPECT_GE(frames, 60);
    EXPECT_LT(frames, 120);
    EXPECT_EQ(mp4probe::decodeComplaints(file), QString());
    EXPECT_EQ(e.find<QLabel>("Mp4Remaining")->text(), QStringLiteral("Abgebrochen: %1 Bilder").arg(int(frames)));

    ASSERT_TRUE(mp4probe::writeBytes(e.dir.filePath("kaputt.mp3"), "kein Ton"));
    e.find<QLineEdit>("Mp4AudioEd")->setText(e.dir.filePath("kaputt.mp3"));
    platform::MessageBoxScript boxes;
    e.exportAs("neu.mp4");
    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("Fehler: Konnte Sound Datei nicht \u00f6ffnen!")}));
    EXPECT_FALSE(QFile::exists(e.dir.filePath("neu.mp4")));
}

TEST(VideoExportPage, TheShotShowsThePage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(editor::SaveVideoExportPageShot(dir.filePath("page.png")));
    QImage shot(dir.filePath("page.png"));
    EXPECT_GE(shot.width(), 700);
    EXPECT_GE(shot.height(), 400);
}

// Without time pressure the AVI shows its progress on the page, and a click
// on "Abbrechen" or Escape, waiting among the window's events, ends it with
// a shorter video that plays to its end. Another command clicked meanwhile
// is not taken.
TEST(VideoExportPage, DrivenAviStopsOnAbbrechenAndOnEscape)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    EditorWithShow e(2000);
    e.form->show();
    ASSERT_EQ(e.find<QComboBox>("FormatBox")->currentIndex(), 0);
    e.find<QSpinBox>("PPSEd")->setValue(25);
    e.find<QSpinBox>("breited")->setValue(80);
    e.find<QSpinBox>("hoched")->setValue(60);
    e.find<QCheckBox>("DrivenCheck")->setChecked(true);
    auto* cancel = e.find<QPushButton>("Mp4CancelBtn");
    auto* bar = e.find<QProgressBar>("Mp4Progress");
    auto* newShow = e.find<QToolButton>("NewBtn");
    EXPECT_FALSE(cancel->isEnabled());

    struct Stop {
        const char* file;
        int at; // percent of the show
        std::function<void()> press;
    };
    const Stop stops[] = {
        {"abbrechen", 50, [&] { postClick(cancel); }},
        {"escape", 30, [&] { postKey(e.form.get(), Qt::Key_Escape); }},
    };
    platform::MessageBoxScript boxes;
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.file);
        bool otherCommand = false;
        bool pressed = false;
        bool cancelEnabled = false;
        const auto connection = QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
            if (value >= 10 && !otherCommand) {
                otherCommand = true;
                postClick(newShow);
            }
            if (value >= stop.at && !pressed) {
                pressed = true;
                cancelEnabled = cancel->isEnabled();
                stop.press();
            }
        });
        e.exportAs(stop.file, "AVI-Dateien (*.AVI)|*.AVI");
        QObject::disconnect(connection);
        EXPECT_TRUE(cancelEnabled);
        const QString file = e.dir.filePath(QStringLiteral("%1.AVI").arg(stop.file));
        // The whole show, 4000 ms at 25 frames per second, has 99 frames.
        const int frames = int(mp4probe::probeNumber(file, "v:0", "nb_read_frames", true));
        EXPECT_GE(frames, (stop.at - 5) * 99 / 100);
        EXPECT_LE(frames, (stop.at + 5) * 99 / 100);
        EXPECT_EQ(int(mp4probe::probeNumber(file, "v:0", "nb_frames")), frames) << "the header counts them all";
        EXPECT_EQ(mp4probe::decodeComplaints(file), QString());
        EXPECT_EQ(e.find<QLabel>("Mp4Remaining")->text(), QStringLiteral("Abgebrochen: %1 Bilder").arg(frames));
        EXPECT_FALSE(cancel->isEnabled());
        EXPECT_EQ(e.form->ProStatus(), 0);
    }
    EXPECT_EQ(boxes.texts(), QStringList()) << "no other command ran";
    EXPECT_EQ(e.form->document().Slides.Count(), 2u);

    // Left alone it runs to the end of the show.
    e.exportAs("ganz", "AVI-Dateien (*.AVI)|*.AVI");
    EXPECT_EQ(mp4probe::probeNumber(e.dir.filePath("ganz.AVI"), "v:0", "nb_read_frames", true), 99);
    EXPECT_EQ(e.find<QLabel>("Mp4Remaining")->text(), "Fertig: 99 Bilder");
}

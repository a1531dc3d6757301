// The page "Video-Export" as a user meets it: MP4 and a size chosen through
// the controls, the export started from the editor's window and its file
// checked; "Abbrechen" in the middle keeps a valid shorter video, for the
// MP4 and for the AVI made without time pressure (there Escape does too);
// a sound file that cannot be read is told and leaves no file. Every kind
// of export ends with its own result drawn on the page; each format keeps
// its own size, and one beyond its limits is refused; the settings outlive
// the page.

#include "editor/mainform.h"
#include "editor/videoexportpage.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "show/showfile.h"
#include "show/showform.h"
#include "tests/export/mp4probe.h"
#include "tests/testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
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

// The show window of a real-time export, played with the clock in the
// test's hand: once the window is up, what the page shows is noted, and
// then Escape is pressed, or the show time moves on until the show ends by
// itself. The show never ends before that.
struct RealTimeRun {
    platform::ManualClock clock{100000};
    QTimer poll;
    QString labelMeanwhile = QStringLiteral("(the window never came up)");
    int barMeanwhile = -1;
    int looks = 0;

    RealTimeRun(bool escape, QLabel* label, QProgressBar* bar)
    {
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this, escape, label, bar] {
            show::TShowForm* window = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<show::TShowForm*>(w); f && f->isVisible() && f->playback())
                    window = f;
            if (!window)
                return;
            if (++looks == 1) {
                labelMeanwhile = label->text();
                barMeanwhile = bar->value();
            }
            // A few frames are taken before the show ends.
            if (looks == 5 && escape)
                postKey(window, Qt::Key_Escape);
            if (looks >= 5 && !escape)
                clock.advance(1000);
        });
        poll.start();
    }
};

// How many pixels of area differ from its most common colour: the ink of
// whatever is drawn there.
int inkIn(const QImage& shot, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[shot.pixel(x, y)];
    int most = 0;
    for (int n : counts)
        most = std::max(most, n);
    return int(area.width() * area.height()) - most;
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
    EXPECT_EQ(e.find<QLabel>("Mp4Remaining")->text(), "Fertig: 25 Bilder, Datei film.mp4");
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

// Each kind of export ends with its own result on the page, drawn where the
// user sees it: the frames and the file's name and a full bar when it ran
// to the end, what it kept when it was ended early. A new export clears
// the last one's result. A name without extension gets the format's.
TEST(VideoExportPage, EachExportEndsWithItsOwnResult)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    EditorWithShow e(500);
    e.form->resize(900, 700);
    e.form->show();
    auto* format = e.find<QComboBox>("FormatBox");
    auto* label = e.find<QLabel>("Mp4Remaining");
    auto* bar = e.find<QProgressBar>("Mp4Progress");
    auto* page = e.find<editor::VideoExportPage>("VideoExportPage");
    // The page in front, as the user has it.
    for (QWidget* w = page; w->parentWidget(); w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()))
            tabs->setCurrentWidget(w);
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->isVisible());
    const auto ink = [&](QWidget* w) {
        const QImage shot = page->grab().toImage();
        return inkIn(shot, QRect(w->mapTo(page, QPoint(0, 0)), w->size()));
    };
    EXPECT_EQ(ink(label), 0) << "nothing exported yet";

    format->setCurrentIndex(1);
    e.find<QSpinBox>("breited")->setValue(160);
    e.find<QSpinBox>("hoched")->setValue(120);
    e.exportAs("film");
    EXPECT_EQ(mp4probe::probeNumber(e.dir.filePath("film.mp4"), "v:0", "nb_frames"), 30);
    EXPECT_EQ(label->text(), "Fertig: 30 Bilder, Datei film.mp4");
    EXPECT_EQ(bar->value(), 100);
    EXPECT_GT(ink(label), 50) << "the result is drawn";

    format->setCurrentIndex(0);
    e.find<QSpinBox>("PPSEd")->setValue(25);
    e.find<QSpinBox>("breited")->setValue(80);
    e.find<QSpinBox>("hoched")->setValue(60);
    struct Run {
        const char* name;
        bool driven, escape;
        const char* result; // %1 the frames in the file
    };
    const Run runs[] = {
        {"echtzeit", false, false, "Fertig: %1 Bilder, Datei echtzeit.avi"},
        {"escape", false, true, "Abgebrochen: %1 Bilder"},
        {"ohne", true, false, "Fertig: %1 Bilder, Datei ohne.avi"},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        e.find<QCheckBox>("DrivenCheck")->setChecked(run.driven);
        QString labelMeanwhile;
        const auto connection = QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
            if (value > 0 && labelMeanwhile.isEmpty())
                labelMeanwhile = label->text();
        });
        std::unique_ptr<RealTimeRun> window;
        if (!run.driven)
            window = std::make_unique<RealTimeRun>(run.escape, label, bar);
        e.exportAs(run.name, "AVI-Dateien (*.AVI)|*.AVI");
        QObject::disconnect(connection);
        if (window) {
            EXPECT_EQ(window->labelMeanwhile, QString()) << "the last result went when the export started";
            EXPECT_EQ(window->barMeanwhile, 0);
        } else {
            EXPECT_TRUE(labelMeanwhile.startsWith("Restzeit")) << labelMeanwhile.toStdString();
        }
        const QString file = e.dir.filePath(QStringLiteral("%1.avi").arg(run.name));
        ASSERT_TRUE(QFile::exists(file));
        const int frames = int(mp4probe::probeNumber(file, "v:0", "nb_frames"));
        EXPECT_EQ(label->text(), QString::fromLatin1(run.result).arg(frames));
        if (!run.escape) {
            EXPECT_EQ(bar->value(), 100);
        }
        if (run.driven) {
            EXPECT_EQ(frames, 24) << "two slides of 500 ms at 25 frames per second";
        }
    }
}

// The page's heading and the limits beside the size name the chosen format.
// Each format keeps its own size, the MP4's starting at Full HD; a size
// beyond the format's limits is kept as typed and refused, with a message,
// when the export is started.
TEST(VideoExportPage, EachFormatKeepsItsSizeWithinItsLimits)
{
    EditorWithShow e(500);
    auto* format = e.find<QComboBox>("FormatBox");
    auto* sizes = e.find<QComboBox>("SizeBox");
    auto* width = e.find<QSpinBox>("breited");
    auto* height = e.find<QSpinBox>("hoched");
    auto* banner = e.find<editor::VideoExportPage>("VideoExportPage")->findChild<QLabel*>("Banner");
    auto* limits = e.find<QLabel>("SizeLimits");
    const auto size = [&] { return QSize(width->value(), height->value()); };

    EXPECT_EQ(banner->text(), "Video-Export - Die SlideShow als AVI-Video speichern");
    EXPECT_EQ(limits->text(), QStringLiteral("AVI: 60 \u00d7 60 bis 1024 \u00d7 1024 Pixel"));
    EXPECT_EQ(size(), QSize(320, 240));
    format->setCurrentIndex(1);
    EXPECT_EQ(banner->text(), "Video-Export - Die SlideShow als MP4-Video speichern");
    EXPECT_EQ(limits->text(), QStringLiteral("MP4: 16 \u00d7 16 bis 3840 \u00d7 2160 Pixel"));
    EXPECT_EQ(size(), QSize(1920, 1080));
    EXPECT_EQ(sizes->currentText(), QStringLiteral("Full HD 1920 \u00d7 1080"));
    sizes->setCurrentIndex(sizes->findText(QStringLiteral("HD 1280 \u00d7 720")));
    format->setCurrentIndex(0);
    EXPECT_EQ(size(), QSize(320, 240)) << "the AVI's own size, not the MP4's cut to fit";
    format->setCurrentIndex(1);
    EXPECT_EQ(size(), QSize(1280, 720));
    EXPECT_EQ(sizes->currentText(), QStringLiteral("HD 1280 \u00d7 720"));

    struct Case {
        int format;
        QSize size;
        QString message;
    };
    const QString aviTooBig =
        QStringLiteral("Fehler: Die Videogr\u00f6\u00dfe muss beim AVI-Video zwischen 60 \u00d7 60 und 1024 \u00d7 1024 "
                       "Pixeln liegen!");
    const QString mp4TooBig =
        QStringLiteral("Fehler: Die Videogr\u00f6\u00dfe muss zwischen 16 \u00d7 16 und 3840 \u00d7 2160 Pixeln liegen!");
    const Case cases[] = {
        {0, QSize(1280, 720), aviTooBig},
        {0, QSize(400, 40), aviTooBig},
        {1, QSize(3840, 3840), mp4TooBig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        format->setCurrentIndex(c.format);
        width->setValue(c.size.width());
        height->setValue(c.size.height());
        EXPECT_EQ(size(), c.size) << "kept as typed";
        platform::MessageBoxScript boxes;
        platform::FileDialogScript files;
        files.choose(e.dir.filePath("zu_gross"));
        e.find<QToolButton>("VideoExport")->click();
        EXPECT_EQ(boxes.texts(), QStringList({c.message}));
        EXPECT_TRUE(files.shown().empty()) << "no name is asked";
        EXPECT_EQ(size(), c.size);
    }
    EXPECT_TRUE(QDir(e.dir.path()).entryList({"zu_gross*"}).isEmpty());
}

// What the user set on the page is there again the next time.
TEST(VideoExportPage, TheSettingsAreRememberedBetweenRuns)
{
    const QString wav = QStringLiteral("/musik/ton.wav");
    const QString mp3 = QStringLiteral("/musik/lied.mp3");
    {
        editor::VideoExportPage page(nullptr);
        page.findChild<QSpinBox*>("PPSEd")->setValue(12);
        page.findChild<QSpinBox*>("breited")->setValue(400);
        page.findChild<QSpinBox*>("hoched")->setValue(300);
        page.findChild<QLineEdit*>("AVIWAVFilenameEd")->setText(wav);
        page.findChild<QCheckBox*>("DrivenCheck")->setChecked(true);
        page.findChild<QComboBox*>("FormatBox")->setCurrentIndex(1);
        auto* sizes = page.findChild<QComboBox*>("SizeBox");
        sizes->setCurrentIndex(sizes->findText(QStringLiteral("HD 1280 \u00d7 720")));
        auto* rates = page.findChild<QComboBox*>("Mp4FpsBox");
        rates->setCurrentIndex(rates->findText("25"));
        page.findChild<QSpinBox*>("Mp4CrfEd")->setValue(23);
        page.findChild<QLineEdit*>("Mp4AudioEd")->setText(mp3);
    }
    editor::VideoExportPage page(nullptr);
    EXPECT_TRUE(page.Mp4Chosen());
    const exports::Mp4Settings mp4 = page.Mp4Settings();
    EXPECT_EQ(QSize(mp4.Width, mp4.Height), QSize(1280, 720));
    EXPECT_EQ(mp4.FramesPerSecond, 25);
    EXPECT_EQ(mp4.Crf, 23);
    EXPECT_EQ(mp4.AudioFile, mp3);
    EXPECT_EQ(page.findChild<QComboBox*>("SizeBox")->currentText(), QStringLiteral("HD 1280 \u00d7 720"));
    page.findChild<QComboBox*>("FormatBox")->setCurrentIndex(0);
    const exports::VideoSettings avi = page.Settings();
    EXPECT_EQ(QSize(avi.Width, avi.Height), QSize(400, 300));
    EXPECT_EQ(avi.FramesPerSecond, 12);
    EXPECT_EQ(avi.WavFile, wav);
    EXPECT_TRUE(avi.Driven);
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
        const QString file = e.dir.filePath(QStringLiteral("%1.avi").arg(stop.file));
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
    EXPECT_EQ(mp4probe::probeNumber(e.dir.filePath("ganz.avi"), "v:0", "nb_read_frames", true), 99);
    EXPECT_EQ(e.find<QLabel>("Mp4Remaining")->text(), "Fertig: 99 Bilder, Datei ganz.avi");
    EXPECT_EQ(e.find<QProgressBar>("Mp4Progress")->value(), 100);
}

// The page "Bild Einstellungen" and the page "SlideShow" as a user meets
// them: the list of slides with its start times, the controls that show the
// first selected slide and write into every selected one, the dialogs for
// font and position, reordering and removing, and starting the show.

#include "editor/colorbox.h"
#include "editor/mainform.h"
#include "editor/previewpane.h"
#include "editor/slidelist.h"
#include "editor/udposform.h"
#include "platform/clock.h"
#include "platform/dialogscript.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "show/playback.h"
#include "show/showform.h"
#include "show/transitions.h"
#include "tests/testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using show::TSlideRecord;

namespace {

struct Times {
    int trans, pause;
    bool member;
};

// Slides with the given times in a list of their own.
struct SlideTable {
    show::ShowDocument show;
    explicit SlideTable(std::initializer_list<Times> times)
    {
        for (const Times& t : times) {
            TSlideRecord* s = show::AddBlankSlide(show);
            s->TransTime = t.trans;
            s->PauseTime = t.pause;
            s->CollageMember = t.member ? 1 : 0;
        }
    }
    ~SlideTable() { show::ClearSlides(show.Slides); }
};

// The editor with a show of slides a.jpg, b.jpg, ... of 40 x 30 pixels.
struct Editor {
    QTemporaryDir dir;
    std::unique_ptr<editor::TMainForm> form;

    explicit Editor(int slides = 3)
    {
        form = std::make_unique<editor::TMainForm>(QStringList(), dir.path());
        for (int i = 0; i < slides; ++i)
            show::AddNewSlide(form->document(), testutil::solidImage(40, 30, 0x203040 + uint32_t(i)),
                              QStringLiteral("/bilder/%1.jpg").arg(QChar('a' + i)));
        form->UpdateListBox();
    }
    ~Editor() { show::ClearSlides(form->document().Slides); }

    template <typename T> T* find(const char* name) const
    {
        T* widget = form->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    TSlideRecord& slide(int i) const { return *form->document().slide(uint32_t(i)); }
    QTreeWidget* list() const { return find<QTreeWidget>("ImageBox"); }
    // Selects exactly these rows, as clicks with Ctrl held would.
    void select(std::initializer_list<int> rows) const
    {
        list()->clearSelection();
        for (int row : rows)
            list()->topLevelItem(row)->setSelected(true);
    }
    QStringList column(int c) const
    {
        QStringList texts;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            texts << list()->topLevelItem(i)->text(c);
        return texts;
    }
};

int effectNumber(const char* label)
{
    for (const show::TransitionEffect& e : show::transitionEffects())
        if (QString::fromUtf8(e.label) == QString::fromUtf8(label))
            return e.number;
    return -1;
}

} // namespace

TEST(SlideList, StartTimesCountACollageGroupOnce)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        std::initializer_list<Times> slides;
        QStringList shown;
    };
    const Case cases[] = {
        {{{1000, 3000, false}, {1000, 3000, false}, {500, 1000, false}}, {"0,0s", "4,0s", "8,0s"}},
        // A member as long as its group adds nothing.
        {{{1000, 3000, false}, {1000, 3000, true}, {500, 1000, false}}, {"0,0s", "0,0s", "4,0s"}},
        // A longer member stretches the group.
        {{{1000, 3000, false}, {2000, 4000, true}, {500, 1000, false}}, {"0,0s", "0,0s", "6,0s"}},
        // A first slide marked as member starts the show all the same.
        {{{1000, 3000, true}, {1000, 3000, true}, {1000, 1000, false}}, {"0,0s", "0,0s", "4,0s"}},
    };
    for (const Case& c : cases) {
        SlideTable table(c.slides);
        QStringList shown;
        for (const editor::SlideRow& row : editor::SlideRows(table.show.Slides, german))
            shown << row.Total;
        EXPECT_EQ(shown, c.shown);
    }
    EXPECT_EQ(editor::SecondsText(4050, german), "4,1s");
    EXPECT_EQ(editor::SecondsText(4049, german), "4,0s");
    EXPECT_EQ(editor::SecondsText(612345, german), "612,3s");
    EXPECT_EQ(editor::SecondsText(4000, QLocale(QLocale::English)), "4.0s");
}

TEST(SettingsPage, TheControlsShowTheFirstSelectedSlideAndWriteIntoEverySelectedOne)
{
    Editor e(3);
    e.slide(1).PauseTime = 5000;
    e.slide(1).Placement = 9;
    e.form->UpdateListBox();
    EXPECT_EQ(e.column(0), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(e.column(1), (QStringList{"1000", "1000", "1000"}));
    EXPECT_EQ(e.column(2), (QStringList{"3000", "5000", "3000"}));
    auto* stop = e.find<QSpinBox>("StopED");
    EXPECT_EQ(stop->value(), 3000);

    // Selecting another row loads it and writes nothing into the row before.
    e.select({1});
    EXPECT_EQ(stop->value(), 5000);
    EXPECT_EQ(e.find<QComboBox>("PossList")->currentIndex(), 9);
    EXPECT_EQ(e.slide(0).PauseTime, 3000);
    EXPECT_EQ(e.slide(0).Placement, 0);

    // With three rows selected the controls show the first and a change
    // goes into all three, with their cells and start times.
    e.select({0, 1, 2});
    EXPECT_EQ(stop->value(), 3000);
    stop->setValue(2000);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(e.slide(i).PauseTime, 2000);
    EXPECT_EQ(e.column(2), (QStringList{"2000", "2000", "2000"}));
    EXPECT_EQ(e.column(3)[2], editor::SecondsText(6000));

    // Ctrl+A, then "Zoom": every slide takes the effect.
    e.select({2});
    QTest::keyClick(e.list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(e.list()->selectedItems().size(), 3);
    const int zoom = effectNumber("Zoom");
    ASSERT_GT(zoom, 0);
    e.find<QComboBox>("EffektList")->setCurrentIndex(zoom);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(e.slide(i).Effect, zoom);

    // Check boxes, lists, colours, comment and sound, on two of the rows.
    e.select({0, 2});
    e.find<QCheckBox>("Showpic")->click();
    e.find<QCheckBox>("CollageCheck")->click();
    e.find<QComboBox>("TextPos")->setCurrentIndex(18);
    auto* back = e.find<editor::ColorBox>("BackColorBox");
    const int red = back->findText(QStringLiteral("Rot"));
    ASSERT_GE(red, 0);
    back->setCurrentIndex(red);
    emit back->activated(red);
    auto* memo = e.find<QPlainTextEdit>("ComMemo");
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("Am Strand"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("1998"));
    e.find<QLineEdit>("SoundF")->setText(QStringLiteral("/musik/wellen.wav"));
    e.find<QRadioButton>("StopSoundcheck")->click();
    for (int i : {0, 2}) {
        const TSlideRecord& s = e.slide(i);
        EXPECT_EQ(s.PictureVisible, 0) << i;
        EXPECT_EQ(s.CollageMember, 1) << i;
        EXPECT_EQ(s.TextPosition, 18) << i;
        EXPECT_EQ(s.BackColor, 0x0000FFu) << i;
        EXPECT_EQ(show::StringText(s.Comment), "Am Strand\r\n1998") << i;
        EXPECT_EQ(show::StringText(s.SoundFile), "/musik/wellen.wav") << i;
        EXPECT_EQ(s.SoundMode, 0) << i;
    }
    const TSlideRecord& untouched = e.slide(1);
    EXPECT_EQ(untouched.PictureVisible, 1);
    EXPECT_EQ(untouched.TextPosition, 1);
    EXPECT_EQ(show::StringText(untouched.Comment), "");
    EXPECT_EQ(untouched.SoundMode, 1);
    // Slide 2 joined slide 1's group: it starts with it.
    EXPECT_EQ(e.column(3), (QStringList{editor::SecondsText(0), editor::SecondsText(3000), editor::SecondsText(3000)}));

    // A colour without a name shows as its value.
    e.slide(1).BackColor = 0x123456;
    e.select({1});
    EXPECT_EQ(back->colour(), 0x123456u);
    EXPECT_EQ(back->currentText(), "#563412");
    // The comment box shows the comment's lines.
    e.select({0});
    EXPECT_EQ(memo->toPlainText(), "Am Strand\n1998");
}

TEST(SettingsPage, FontAndPositionDialogsWriteIntoTheSelectedSlidesOnlyOnOk)
{
    Editor e(3);
    e.slide(0).UserTextX = 10;
    e.slide(0).UserTextY = 20;
    e.form->UpdateListBox();
    e.select({0, 1});
    {
        platform::DialogScript dialogs;
        int shownX = -1, shownY = -1, maxX = -1;
        dialogs.answer([&](QDialog& d) {
            auto& form = static_cast<editor::TUDPosForm&>(d);
            shownX = form.RxSpinEdit1->value();
            shownY = form.RxSpinEdit2->value();
            maxX = form.RxSpinEdit1->maximum();
            form.RxSpinEdit1->setValue(40);
            form.RxSpinEdit2->setValue(99); // kept within 0..95
            return int(QDialog::Accepted);
        });
        dialogs.answer([](QDialog& d) {
            static_cast<editor::TUDPosForm&>(d).RxSpinEdit1->setValue(5);
            return int(QDialog::Rejected);
        });
        e.find<QToolButton>("UserTextBtn")->click();
        e.find<QToolButton>("UserTextBtn")->click();
        EXPECT_EQ(dialogs.shown(), (QStringList{"Benutzerdefiniere Position", "Benutzerdefiniere Position"}));
        EXPECT_EQ(shownX, 10);
        EXPECT_EQ(shownY, 20);
        EXPECT_EQ(maxX, 95);
    }
    for (int i : {0, 1}) {
        EXPECT_EQ(e.slide(i).UserTextX, 40) << i;
        EXPECT_EQ(e.slide(i).UserTextY, 95) << i;
    }
    EXPECT_EQ(e.slide(2).UserTextX, 0);

    {
        platform::DialogScript dialogs;
        dialogs.answer([](QDialog& d) {
            auto* chooser = d.findChild<QFontDialog*>(QStringLiteral("FontChooser"));
            auto* colour = d.findChild<editor::ColorBox*>(QStringLiteral("FontColorBox"));
            if (!chooser || !colour)
                return int(QDialog::Rejected);
            QFont font(QStringLiteral("DejaVu Serif"));
            font.setPointSize(20);
            font.setItalic(true);
            chooser->setCurrentFont(font);
            colour->setColour(0x00FFFF);
            return int(QDialog::Accepted);
        });
        e.find<QToolButton>("FontBtn")->click();
        ASSERT_EQ(dialogs.shown(), QStringList{"Schriftart"});
    }
    for (int i : {0, 1}) {
        const show::TSlideFont& font = *e.slide(i).Font;
        EXPECT_EQ(font.Name, "DejaVu Serif") << i;
        EXPECT_EQ(font.Size, 20) << i;
        EXPECT_EQ(font.Style, show::TSlideFont::Italic) << i;
        EXPECT_EQ(font.Color, 0x00FFFFu) << i;
    }
    EXPECT_EQ(*e.slide(2).Font, show::TSlideFont());
}

TEST(SettingsPage, MovingAndRemovingRows)
{
    Editor e(3);
    e.slide(2).PauseTime = 8000;
    e.form->UpdateListBox();
    // The first row cannot go up.
    e.find<QToolButton>("UpSBtn")->click();
    EXPECT_EQ(e.column(0), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));

    // Down and up move the slide, its row and the selection; the other
    // selected row stays selected.
    e.select({1, 2});
    e.find<QToolButton>("UpSBtn")->click();
    EXPECT_EQ(show::StringText(e.slide(0).FileName), "/bilder/b.jpg");
    EXPECT_EQ(e.column(0), (QStringList{"b.jpg", "a.jpg", "c.jpg"}));
    EXPECT_TRUE(e.list()->topLevelItem(0)->isSelected());
    EXPECT_FALSE(e.list()->topLevelItem(1)->isSelected());
    EXPECT_TRUE(e.list()->topLevelItem(2)->isSelected());
    e.select({1});
    e.find<QToolButton>("DownSBtn")->click();
    EXPECT_EQ(e.column(0), (QStringList{"b.jpg", "c.jpg", "a.jpg"}));
    EXPECT_EQ(e.column(2), (QStringList{"3000", "8000", "3000"}));
    EXPECT_EQ(e.column(3)[2], editor::SecondsText(13000));
    EXPECT_TRUE(e.list()->topLevelItem(2)->isSelected());
    EXPECT_EQ(e.find<QSpinBox>("StopED")->value(), 3000); // the moved slide's
    e.find<QToolButton>("DownSBtn")->click(); // the last row cannot go down
    EXPECT_EQ(e.column(0), (QStringList{"b.jpg", "c.jpg", "a.jpg"}));

    // Removing selects the row that took the first removed one's place.
    e.select({0});
    e.find<QToolButton>("DelPic")->click();
    EXPECT_EQ(e.column(0), (QStringList{"c.jpg", "a.jpg"}));
    EXPECT_EQ(e.list()->selectedItems().size(), 1);
    EXPECT_TRUE(e.list()->topLevelItem(0)->isSelected());

    // Removing every row leaves the controls disabled and empty, apart
    // from the collage box.
    e.find<QPlainTextEdit>("ComMemo")->setPlainText(QStringLiteral("Text"));
    QTest::keyClick(e.list(), Qt::Key_A, Qt::ControlModifier);
    e.find<QToolButton>("DelPic")->click();
    EXPECT_EQ(e.form->document().Slides.Count(), 0u);
    EXPECT_EQ(e.list()->topLevelItemCount(), 0);
    EXPECT_FALSE(e.find<QComboBox>("EffektList")->isEnabled());
    EXPECT_FALSE(e.find<QSpinBox>("StopED")->isEnabled());
    EXPECT_FALSE(e.find<QToolButton>("FontBtn")->isEnabled());
    EXPECT_TRUE(e.find<QCheckBox>("CollageCheck")->isEnabled());
    EXPECT_TRUE(e.find<QPlainTextEdit>("ComMemo")->toPlainText().isEmpty());
    // The controls write nowhere now.
    e.find<QCheckBox>("CollageCheck")->click();
}

TEST(SlideShowPage, StartsTheShowWithItsSettingsAndNotWithoutAPicture)
{
    Editor e(2);
    e.form->CreateStartupForms();
    show::TShowForm* showForm = e.form->ShowForm();
    ASSERT_TRUE(showForm);
    auto* music = e.find<QLineEdit>("MidiName");
    EXPECT_TRUE(music->text().isEmpty());
    EXPECT_TRUE(e.find<QRadioButton>("PlayLeisteCheck")->isChecked());
    EXPECT_TRUE(e.find<QRadioButton>("RepeatCheck")->isChecked());
    e.find<QRadioButton>("QuitCheck")->click();
    e.find<QCheckBox>("VollBildCheck")->click();
    e.find<QRadioButton>("NoPlayLeisteCheck")->click();
    const show::TShowSettings& settings = e.form->document().Settings;
    EXPECT_EQ(settings.EndMode, show::emQuit);
    EXPECT_FALSE(settings.FullScreen);
    EXPECT_FALSE(settings.PlayBar);
    EXPECT_TRUE(settings.MusicFile.isEmpty());

    // No visible picture: nothing starts.
    for (int i = 0; i < 2; ++i)
        e.slide(i).PictureVisible = 0;
    bool started = false;
    QTimer::singleShot(0, showForm, [&] {
        started = showForm->isVisible();
        if (started)
            showForm->ExitBtnClick();
    });
    e.find<QToolButton>("GoBtn1")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(started);

    // With one: the show runs in its window with the page's settings, and
    // the end mode is read while it runs.
    e.slide(1).PictureVisible = 1;
    bool playBarShown = true;
    bool fullScreen = true;
    Qt::CursorShape pointer = Qt::ArrowCursor;
    QTimer::singleShot(0, showForm, [&] {
        started = showForm->isVisible() && showForm->playback();
        fullScreen = showForm->isFullScreen();
        pointer = showForm->cursor().shape();
        playBarShown = showForm->findChild<QWidget*>(QStringLiteral("Panel1"))->isVisible();
        showForm->ExitBtnClick();
    });
    e.find<QToolButton>("PlayBtn")->click();
    EXPECT_TRUE(started);
    EXPECT_FALSE(fullScreen);
    EXPECT_FALSE(playBarShown);
    EXPECT_EQ(pointer, Qt::BlankCursor);
    EXPECT_EQ(showForm->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(showForm->isVisible());
    EXPECT_FALSE(showForm->playback());
}

// "Flüssige Wiedergabe" is the program's setting, on at first: the show
// started from the page plays smoothly while it is ticked, with one frame
// per tick when not, and the next start of the editor finds it as left.
TEST(SlideShowPage, SmoothPlaybackIsTheCheckBoxsSetting)
{
    for (const bool untick : {false, true}) {
        Editor e(2);
        e.form->CreateStartupForms();
        show::TShowForm* showForm = e.form->ShowForm();
        auto* smooth = e.find<QCheckBox>("SmoothCheck");
        EXPECT_EQ(smooth->text(), QString::fromUtf8("Fl\u00fcssige Wiedergabe (Bildwiederholrate des Bildschirms)"));
        // Ticked at first; unticked when the editor before left it so.
        EXPECT_EQ(smooth->isChecked(), !untick);
        bool smoothShow = !untick;
        bool frames = !untick;
        QTimer::singleShot(0, showForm, [&] {
            smoothShow = showForm->smooth();
            frames = showForm->FrameTimer.isActive();
            showForm->ExitBtnClick();
        });
        e.find<QToolButton>("GoBtn1")->click();
        EXPECT_EQ(smoothShow, !untick);
        EXPECT_EQ(frames, !untick);
        if (!untick) {
            // As the next editor will find it.
            smooth->click();
            EXPECT_FALSE(show::SmoothPlaybackEnabled());
        }
    }
}

TEST(SettingsPage, ChangesMadeThroughTheControlsAreInTheSavedShow)
{
    QTemporaryDir work;
    const QString demo = QFileInfo(QStringLiteral(LUMIVOX_TOOL)).dir().filePath(QStringLiteral("../demo/demo.sli"));
    ASSERT_TRUE(QFile::exists(demo)) << demo.toStdString();
    const QString file = work.filePath(QStringLiteral("urlaub.sli"));
    ASSERT_TRUE(QFile::copy(demo, file));

    {
        editor::TMainForm form(QStringList(), work.path());
        ASSERT_TRUE(form.OpenFile(file));
        auto* list = form.findChild<QTreeWidget*>(QStringLiteral("ImageBox"));
        ASSERT_TRUE(list && list->topLevelItemCount() > 2);
        list->clearSelection();
        list->topLevelItem(1)->setSelected(true);

        const int zoom = effectNumber("Zoom");
        form.findChild<QComboBox*>(QStringLiteral("EffektList"))->setCurrentIndex(zoom);
        auto* trans = form.findChild<QSpinBox*>(QStringLiteral("TransED"));
        trans->selectAll();
        QTest::keyClicks(trans, QStringLiteral("2500"));
        auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("ComMemo"));
        memo->selectAll();
        QTest::keyClicks(memo, QStringLiteral("Gipfelkreuz"));
        form.findChild<QRadioButton*>(QStringLiteral("WaitCheck"))->click();
        form.findChild<QToolButton*>(QStringLiteral("SaveBtn"))->click();
        show::ClearSlides(form.document().Slides);
    }

    const testutil::ToolRun run = testutil::runTool({QStringLiteral("info"), file});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject info = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonArray slides = info.value(QStringLiteral("Slides")).toArray();
    ASSERT_GT(slides.size(), 2);
    const QJsonObject changed = slides[1].toObject();
    EXPECT_EQ(changed.value(QStringLiteral("Effect")).toInt(), effectNumber("Zoom"));
    EXPECT_EQ(changed.value(QStringLiteral("TransTime")).toInt(), 2500);
    EXPECT_EQ(changed.value(QStringLiteral("Comment")).toString(), "Gipfelkreuz");
    EXPECT_EQ(info.value(QStringLiteral("EndMode")).toInt(), int(show::emWaitKey));
    // The slides around it are as they were.
    const QJsonObject before = slides[0].toObject();
    EXPECT_EQ(before.value(QStringLiteral("Comment")).toString(), "Willkommen bei Lumivox\r\nBilder, die sich bewegen");
    EXPECT_EQ(before.value(QStringLiteral("TransTime")).toInt(), 1200);
}

TEST(SlideShowPage, PassingTheShowOnAsksForTheFileFirst)
{
    Editor e(1);
    QTemporaryDir out;
    const QString sound = out.filePath(QStringLiteral("ton.wav"));
    testutil::writeFile(sound, "RIFF");
    show::SetString(e.slide(0).SoundFile, sound);
    platform::MessageBoxScript boxes;
    platform::DialogScript dialogs;
    bool okWhileEmpty = true;
    dialogs.answer([](QDialog&) { return int(QDialog::Rejected); });
    dialogs.answer([&](QDialog& d) {
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("FileED"));
        auto* ok = d.findChild<QPushButton*>(QStringLiteral("OkBtn"));
        okWhileEmpty = ok->isEnabled();
        name->setText(out.filePath(QStringLiteral("weiter/show"))); // ".sli" is added
        return ok->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    e.find<QToolButton>("DistributeBtn")->click();
    EXPECT_FALSE(QDir(out.filePath(QStringLiteral("weiter"))).exists());
    e.find<QToolButton>("DistributeBtn")->click();
    EXPECT_EQ(dialogs.shown(), (QStringList{"SlideShow weitergeben", "SlideShow weitergeben"}));
    EXPECT_FALSE(okWhileEmpty);
    EXPECT_EQ(QDir(out.filePath(QStringLiteral("weiter"))).entryList(QDir::Files, QDir::Name),
              (QStringList{"show.sli", "ton.wav"}));
    EXPECT_EQ(boxes.shown().size(), 1u);
    // The editor goes on with its own show.
    EXPECT_EQ(e.form->windowTitle(), "KOR-VAN Lumivox 3.0 - [Unbenannt.sli]");
}

TEST(SettingsPage, EveryTransitionHasANameOfItsOwn)
{
    Editor e(1);
    auto* effects = e.find<QComboBox>("EffektList");
    QStringList names;
    for (int i = 0; i < effects->count(); ++i)
        names << effects->itemText(i);
    ASSERT_EQ(names.size(), 37);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 37) << names.join(" | ").toStdString();
    EXPECT_EQ(names[25], QStringLiteral("Rechtecke von unten/rechts"));
    EXPECT_EQ(names[29], QStringLiteral("Rechtecke von unten/rechts zufällig"));
}

// "Zoomen (Ken Burns)": ticked, every selected slide zooms from its whole
// picture to its middle; the views are dragged in the preview (the end
// view's corner sizes it for every selected slide, with the picture's
// aspect kept), and "Ken Burns automatisch..." chooses zooms in and out
// in turn.
TEST(SettingsPage, TheZoomIsSetThroughTheControlsAndThePreview)
{
    Editor e(3);
    e.form->show();
    e.form->findChild<QTabWidget*>(QStringLiteral("MainPages"))->setCurrentIndex(1);
    e.form->findChild<QTabWidget*>(QStringLiteral("DiasPages"))->setCurrentIndex(0);
    QApplication::processEvents();
    e.select({0, 2});
    QApplication::processEvents();
    auto* zoom = e.find<QCheckBox>("ZoomCheck");
    EXPECT_EQ(zoom->text(), QStringLiteral("Zoomen (Ken Burns)"));
    EXPECT_FALSE(zoom->isChecked());
    zoom->click();
    for (int i : {0, 2}) {
        EXPECT_EQ(e.slide(i).ZoomOn, 1) << i;
        EXPECT_EQ(e.slide(i).ZoomStart, (show::TZoomRect{0, 0, 1000, 1000}));
        EXPECT_EQ(e.slide(i).ZoomEnd, (show::TZoomRect{100, 100, 900, 900}));
    }
    EXPECT_EQ(e.slide(1).ZoomOn, 0);
    e.find<QComboBox>("ZoomEasingList")->setCurrentIndex(1);
    EXPECT_EQ(e.slide(2).ZoomEasing, show::zeSmooth);

    // The end view's bottom-right corner, dragged a tenth of the picture's
    // box to the left and a twentieth up: the view keeps square (the larger
    // of the two sides), its top-left stays.
    auto* pane = e.find<editor::SlidePreviewPane>("SlidePreview");
    auto* box = e.find<QWidget>("PaintBox1");
    const std::optional<editor::ZoomViews> views = pane->zoomViews(0);
    ASSERT_TRUE(views);
    const QRectF end = views->toBox(e.slide(0).ZoomEnd);
    const QRectF whole = views->toBox({0, 0, 1000, 1000});
    ASSERT_GT(whole.width(), 50);
    const QPoint from = end.bottomRight().toPoint();
    const QPoint to = from - QPoint(int(whole.width() / 10), int(whole.height() / 20));
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(box, to);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, to);
    for (int i : {0, 2}) {
        const show::TZoomRect& v = e.slide(i).ZoomEnd;
        EXPECT_EQ(v.Left, 100) << i;
        EXPECT_EQ(v.Top, 100) << i;
        EXPECT_NEAR(v.Right, 850, 8) << i;
        EXPECT_EQ(v.Right - v.Left, v.Bottom - v.Top) << i;
        EXPECT_EQ(e.slide(i).ZoomStart, (show::TZoomRect{0, 0, 1000, 1000})) << i;
    }

    // Automatic, on all three: in, out, in.
    e.select({0, 1, 2});
    QApplication::processEvents();
    e.find<QToolButton>("KenBurnsBtn")->click();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.slide(i).ZoomOn, 1) << i;
        const show::TZoomRect whole1000{0, 0, 1000, 1000};
        EXPECT_EQ(i % 2 == 0 ? e.slide(i).ZoomStart : e.slide(i).ZoomEnd, whole1000) << i;
        const show::TZoomRect close = i % 2 == 0 ? e.slide(i).ZoomEnd : e.slide(i).ZoomStart;
        EXPECT_EQ(close.Right - close.Left, 800) << i;
    }
    EXPECT_TRUE(zoom->isChecked());
}

// With "Automatische Vorschau des Effekts" on, ticking the zoom plays it in
// the preview: a blue mark in the picture's top-left tenth leaves the view
// as the view closes in on the middle, and the views are not marked while it
// plays. After the pause, or at a press of the mouse, the whole picture is
// shown again with its views marked.
TEST(SettingsPage, ThePreviewPlaysTheZoom)
{
    platform::ManualClock clock(50000);
    Editor e(1);
    raster::TDibRecord picture = testutil::solidImage(200, 150, 0x808080);
    for (int y = 0; y < 15; ++y) {
        uint8_t* row = raster::DibRow(picture, y);
        for (int x = 0; x < 20; ++x)
            row[3 * x] = 255, row[3 * x + 1] = 0, row[3 * x + 2] = 0;
    }
    show::SetSlidePicture(e.slide(0), picture);
    e.slide(0).TransTime = 1000;
    e.slide(0).PauseTime = 4000;
    e.form->show();
    e.form->findChild<QTabWidget*>(QStringLiteral("MainPages"))->setCurrentIndex(1);
    e.form->findChild<QTabWidget*>(QStringLiteral("DiasPages"))->setCurrentIndex(0);
    e.select({0});
    QApplication::processEvents();
    ASSERT_TRUE(e.find<QCheckBox>("PreviewFxCheck")->isChecked());
    auto* pane = e.find<editor::SlidePreviewPane>("SlidePreview");
    const auto count = [&](auto test) {
        const QImage frame = pane->shownFrame().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                n += test(QColor(frame.pixel(x, y))) ? 1 : 0;
        return n;
    };
    const auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    const auto startMark = [](QColor c) { return c == QColor(60, 220, 60); };
    const auto at = [&](uint32_t pause) {
        clock.set(50000 + 1 + pause);
        pane->Repaint();
    };

    clock.set(50000);
    e.find<QCheckBox>("ZoomCheck")->click(); // from the whole picture to its middle
    ASSERT_TRUE(pane->zoomPlaying());
    at(0);
    const int whole = count(blue);
    ASSERT_GT(whole, 20);
    EXPECT_EQ(count(startMark), 0);
    // Halfway the view begins at 5 % of the picture: the mark's 5 % of
    // the 90 % the view shows, about a third of it either way.
    at(2000);
    const int half = count(blue);
    EXPECT_NEAR(double(half) / whole, (0.05 / 0.9 / 0.1) * (0.05 / 0.9 / 0.1), 0.12) << half << " of " << whole;
    at(3900);
    EXPECT_LT(count(blue), whole / 20);
    EXPECT_EQ(count(startMark), 0);
    EXPECT_TRUE(pane->zoomPlaying());
    // Over: the whole picture with its views marked (the start view's name
    // covers part of the mark).
    at(4100);
    EXPECT_FALSE(pane->zoomPlaying());
    const int marked = count(blue);
    EXPECT_GT(marked, whole / 3);
    EXPECT_GT(count(startMark), 20);

    // Played again by a change of the easing, and ended by a press.
    e.find<QComboBox>("ZoomEasingList")->setCurrentIndex(1);
    ASSERT_TRUE(pane->zoomPlaying());
    at(2000);
    EXPECT_LT(count(blue), whole);
    auto* box = e.find<QWidget>("PaintBox1");
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_FALSE(pane->zoomPlaying());
    EXPECT_EQ(count(blue), marked);
    EXPECT_GT(count(startMark), 20);
}

// The preview follows changes on the window's tick, but not while a dialog
// or the show is in front of the window.
TEST(SettingsPage, ThePreviewWaitsWhileADialogIsInFront)
{
    platform::ManualClock clock(50000);
    Editor e(1);
    e.form->show();
    e.form->findChild<QTabWidget*>(QStringLiteral("MainPages"))->setCurrentIndex(1);
    e.form->findChild<QTabWidget*>(QStringLiteral("DiasPages"))->setCurrentIndex(0);
    e.select({0});
    QApplication::processEvents();
    auto* pane = e.find<editor::SlidePreviewPane>("SlidePreview");
    clock.advance(60000); // the transition from black is over
    e.form->Timer1Timer();
    const QImage before = pane->shownFrame().copy();
    ASSERT_FALSE(before.isNull());
    e.slide(0).Frame = {0, 0, 500, 500}; // changed elsewhere
    {
        QDialog dialog(e.form.get());
        dialog.setModal(true);
        dialog.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        e.form->Timer1Timer();
        EXPECT_EQ(pane->shownFrame(), before);
    }
    e.form->Timer1Timer();
    EXPECT_NE(pane->shownFrame(), before);
}

// A user's zoom, end to end: the demo show opened, "Zoomen (Ken Burns)"
// ticked on its second slide, the end view dragged in the preview, saved;
// the file holds the zoom (read back by the tool), the other slides none.
TEST(SettingsPage, AZoomMadeThroughTheControlsIsInTheSavedShow)
{
    QTemporaryDir work;
    const QString demo = QFileInfo(QStringLiteral(LUMIVOX_TOOL)).dir().filePath(QStringLiteral("../demo/demo.sli"));
    ASSERT_TRUE(QFile::exists(demo)) << demo.toStdString();
    const QString file = work.filePath(QStringLiteral("urlaub.sli"));
    ASSERT_TRUE(QFile::copy(demo, file));
    show::TZoomRect dragged{};
    {
        editor::TMainForm form(QStringList(), work.path());
        ASSERT_TRUE(form.OpenFile(file));
        form.show();
        form.findChild<QTabWidget*>(QStringLiteral("MainPages"))->setCurrentIndex(1);
        form.findChild<QTabWidget*>(QStringLiteral("DiasPages"))->setCurrentIndex(0);
        auto* list = form.findChild<QTreeWidget*>(QStringLiteral("ImageBox"));
        ASSERT_TRUE(list && list->topLevelItemCount() > 2);
        list->clearSelection();
        list->topLevelItem(1)->setSelected(true);
        QApplication::processEvents();
        form.findChild<QCheckBox*>(QStringLiteral("ZoomCheck"))->click();
        form.findChild<QComboBox*>(QStringLiteral("ZoomEasingList"))->setCurrentIndex(1);

        // The end view moved by its middle, a fifth of the picture to the
        // right: it stops at the picture's edge.
        auto* pane = form.findChild<editor::SlidePreviewPane*>(QStringLiteral("SlidePreview"));
        auto* box = form.findChild<QWidget*>(QStringLiteral("PaintBox1"));
        const std::optional<editor::ZoomViews> views = pane->zoomViews(1);
        ASSERT_TRUE(views);
        const QRectF whole = views->toBox({0, 0, 1000, 1000});
        const QPoint from = views->toBox(form.document().slide(1)->ZoomEnd).center().toPoint();
        const QPoint to = from + QPoint(int(whole.width() / 5), 0);
        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(box, to);
        QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, to);
        dragged = form.document().slide(1)->ZoomEnd;
        EXPECT_EQ(dragged.Right, 1000);
        EXPECT_EQ(dragged.Left, 200);
        EXPECT_EQ(dragged.Top, 100);
        form.findChild<QToolButton*>(QStringLiteral("SaveBtn"))->click();
        show::ClearSlides(form.document().Slides);
    }

    const testutil::ToolRun run = testutil::runTool({QStringLiteral("info"), file});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonArray slides =
        QJsonDocument::fromJson(run.out.toUtf8()).object().value(QStringLiteral("Slides")).toArray();
    ASSERT_GT(slides.size(), 2);
    const QJsonObject zoom = slides[1].toObject().value(QStringLiteral("Zoom")).toObject();
    EXPECT_EQ(zoom.value(QStringLiteral("On")).toInt(), 1);
    EXPECT_EQ(zoom.value(QStringLiteral("Easing")).toInt(), 1);
    EXPECT_EQ(zoom.value(QStringLiteral("Start")).toArray(), (QJsonArray{0, 0, 1000, 1000}));
    EXPECT_EQ(zoom.value(QStringLiteral("End")).toArray(),
              (QJsonArray{dragged.Left, dragged.Top, dragged.Right, dragged.Bottom}));
    for (int i : {0, 2})
        EXPECT_EQ(slides[i].toObject().value(QStringLiteral("Zoom")).toObject().value(QStringLiteral("On")).toInt(), 0);
}

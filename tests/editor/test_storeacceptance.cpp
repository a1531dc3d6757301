// A show of forty photos taken through the editor the way a user goes,
// with a picture store budget of a few photos: opened, reviewed, every
// slide selected and set, one picture retouched and one edited in
// Pictorion, played, exported as a web album, one picture printed and the
// show saved. The decoded pictures stay within the budget all the way, and
// the saved show holds both edits and every other photo as its file came.

#include "editor/mainform.h"
#include "editor/printform.h"
#include "editor/reviewgrid.h"
#include "editor/retouchpage.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "imageeditor/mdichild.h"
#include "imageeditor/toolpages.h"
#include "platform/clock.h"
#include "platform/dialogscript.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "raster/codec.h"
#include "raster/rasterio.h"
#include "show/intake.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "show/showform.h"
#include "tests/keptbytes.h"
#include "tests/testutil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <span>
#include <vector>

using show::PictureStore;

namespace {

// A photo-like picture: smooth shading, a ramp and a fine texture, each
// different per seed.
raster::TDibRecord photo(int width, int height, uint32_t seed)
{
    std::vector<double> across(static_cast<size_t>(width)), down(static_cast<size_t>(height));
    for (int x = 0; x < width; ++x)
        across[size_t(x)] = std::sin((x + int(seed) * 37) * 0.011);
    for (int y = 0; y < height; ++y)
        down[size_t(y)] = std::cos((y + int(seed) * 23) * 0.007);
    raster::TDibRecord dib;
    raster::newdib(&dib, width, height, 24, nullptr, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = raster::DibRow(dib, y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(128 + 100 * across[size_t(x)] * down[size_t(y)]);
            row[3 * x + 1] = uint8_t((x * 180 / width + int(seed) * 13) % 220 + 20);
            row[3 * x + 2] = uint8_t(y * 160 / height + (x * 7 + y * 3 + int(seed)) % 24 + 30);
        }
    }
    return dib;
}

// Sets the store's budget for one test and puts the old one back.
class Budget {
public:
    explicit Budget(uint64_t bytes) : m_old(PictureStore::instance().budget())
    {
        PictureStore::instance().setBudget(bytes);
    }
    ~Budget() { PictureStore::instance().setBudget(m_old); }

private:
    uint64_t m_old;
};

// The signal-to-noise ratio of b against a, in decibels (99: identical).
double psnr(const raster::TDibRecord& a, const raster::TDibRecord& b)
{
    const std::vector<uint8_t> pa = testutil::rgbPixels(a);
    const std::vector<uint8_t> pb = testutil::rgbPixels(b);
    if (pa.size() != pb.size() || pa.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < pa.size(); ++i)
        sum += double(int(pa[i]) - int(pb[i])) * double(int(pa[i]) - int(pb[i]));
    const double mse = sum / double(pa.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

raster::TDibRecord mirrored(const raster::TDibRecord& dib)
{
    const int w = raster::DibWidth(dib), h = raster::DibHeight(dib);
    raster::TDibRecord out;
    raster::newdib(&out, w, h, 24, nullptr, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = raster::DibRow(dib, y);
        uint8_t* to = raster::DibRow(out, y);
        for (int x = 0; x < w; ++x)
            std::copy_n(from + 3 * (w - 1 - x), 3, to + 3 * x);
    }
    return out;
}

void mouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Copies the design folder of the sources into folder/template/name.
void copyDesign(const QString& name, const QString& folder)
{
    const QString from = testutil::sourcePath(QStringLiteral("template/") + name);
    const QString to = folder + QStringLiteral("/template/") + name;
    ASSERT_TRUE(QDir().mkpath(to));
    for (const QString& file : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + QChar('/') + file, to + QChar('/') + file));
}

template <typename T> T* child(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return found;
}

} // namespace

// 12-megapixel photos are what users have; 1600 x 1200 keeps the run short
// while every picture is still much bigger than anything drawn on screen,
// and a budget of four of them makes the store let go all the time.
TEST(StoreAcceptance, FortyPhotosThroughTheEditorStayWithinTheBudget)
{
    constexpr int kPhotos = 40, kW = 1600, kH = 1200;
    constexpr int kRetouched = 2, kEdited = 4; // slides 3 and 5
    const uint64_t full = uint64_t(raster::dibStride(kW, 24)) * kH;
    const uint64_t budgetBytes = 4 * full;
    // The most that may be decoded at any moment. A copy is made only once
    // copies nobody holds were let go to make room for it within the
    // budget, so the count passes the budget only when the copies in use
    // fill it or when two threads decode at once. In use here are at most
    // the retouch page's picture, the full picture a command works on
    // (printing, the album, the hand-over to Pictorion) and a screen copy
    // being drawn: well within four pictures. Two threads decode at once
    // when the save encodes both edited pictures side by side, while the
    // window may draw a screen copy no bigger than the screen the show
    // plays on (thumbnails and the slide preview are smaller): one full
    // picture and one screen copy beyond the budget.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const uint64_t screenCopy = uint64_t(raster::dibStride(screen.width(), 24)) * uint64_t(screen.height());
    const uint64_t bound = budgetBytes + full + screenCopy;

    QTemporaryDir dir;
    copyDesign(QStringLiteral("Klassisch"), dir.path());
    QStringList files;
    std::vector<QByteArray> jpegs;
    for (int i = 0; i < kPhotos; ++i) {
        raster::DibGuard picture(photo(kW, kH, uint32_t(i)));
        raster::EncodeOptions options;
        options.format = raster::FormatJIF;
        options.jpegQuality = 85;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(raster::encodeImage(picture.get(), raster::FormatJIF, bytes, options), raster::ImageError::None);
        jpegs.emplace_back(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        files << dir.filePath(QStringLiteral("foto%1.jpg").arg(i + 1, 2, 10, QChar('0')));
        testutil::writeFile(files.last(), jpegs.back());
    }
    const QString showPath = dir.filePath(QStringLiteral("urlaub.sli"));
    {
        show::ShowDocument made;
        for (const QString& f : files) {
            show::LoadedPicture loaded = show::LoadPicture(f);
            ASSERT_TRUE(show::AddPictureSlide(made, loaded, f));
        }
        ASSERT_TRUE(show::SaveFile(made, showPath, false));
        show::ClearSlides(made.Slides);
    }
    // The pictures as their files decode, for the edited ones.
    raster::DibGuard retouchedBefore, editedBefore;
    for (auto [index, out] : {std::pair{kRetouched, &retouchedBefore}, std::pair{kEdited, &editedBefore}}) {
        const QByteArray& j = jpegs[size_t(index)];
        ASSERT_EQ(raster::decodeImage(std::span(reinterpret_cast<const uint8_t*>(j.data()), size_t(j.size())),
                                      raster::FormatJIF, *out),
                  raster::ImageError::None);
    }

    Budget budget(budgetBytes);
    PictureStore::instance().releaseUnheld();
    PictureStore::instance().resetPeak();
    auto& store = PictureStore::instance();
    // After each step, with nothing but the retouch page holding a picture,
    // the copies nobody holds have been let go down to the budget.
    const auto settled = [&](const char* step) {
        QCoreApplication::processEvents();
        EXPECT_LE(store.decodedBytes(), budgetBytes) << step;
        EXPECT_LE(store.peakDecodedBytes(), bound) << step;
    };

    editor::TMainForm form({}, dir.path());
    form.resize(1000, 700);
    form.show();
    QCoreApplication::processEvents();

    // Opened with the file command: only the headers are read.
    {
        platform::MessageBoxScript boxes;
        platform::FileDialogScript dialogs;
        dialogs.choose(showPath);
        child<QToolButton>(form, "OpenBtn")->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Datei/\u00d6ffnen"));
    }
    ASSERT_EQ(form.document().Slides.Count(), uint32_t(kPhotos));
    // Only the headers were read: what the window draws of the show is
    // decoded at the size it is drawn, no picture in full.
    EXPECT_LT(store.decodedBytes(), full);

    // "Sichten": the grid scrolled through from top to bottom, every
    // thumbnail drawn.
    auto* pictureTabs = child<QTabWidget>(form, "BilderPages");
    auto* reviewPage = child<QWidget>(form, "ReviewPage");
    auto* grid = child<QWidget>(form, "PaintBox2");
    auto* scroll = child<QScrollArea>(form, "ScrollBox2");
    child<QTabWidget>(form, "MainPages")->setCurrentWidget(pictureTabs);
    pictureTabs->setCurrentWidget(reviewPage);
    QCoreApplication::processEvents();
    const editor::ReviewGrid layout(grid->width(), kPhotos);
    ASSERT_EQ(grid->height(), layout.height());
    std::set<int> thumbnailsSeen;
    for (int at = 0;; at += scroll->viewport()->height() / 2) {
        scroll->verticalScrollBar()->setValue(at);
        // The rows in view ask for their thumbnails, which are made in the
        // background and drawn once they are there.
        grid->grab();
        store.finishPrefetches();
        QCoreApplication::processEvents();
        const QImage shot = grid->grab().toImage();
        for (int i = 0; i < kPhotos; ++i) {
            const QPoint corner = layout.cellCorner(i);
            if (!layout.cellVisible(i, scroll->verticalScrollBar()->value(), scroll->viewport()->height()))
                continue;
            // The middle of the cell's picture is the photo's, not a band.
            const QColor middle = shot.pixelColor(corner + QPoint(45, 45));
            if (middle != QColor(192, 192, 192) && middle != QColor(0, 0, 255) &&
                middle != grid->palette().window().color())
                thumbnailsSeen.insert(i);
        }
        if (scroll->verticalScrollBar()->value() >= scroll->verticalScrollBar()->maximum())
            break;
    }
    EXPECT_EQ(thumbnailsSeen.size(), size_t(kPhotos));
    settled("Sichten");

    // "Dias": every slide selected, a transition and pause set for all.
    auto* slideTabs = child<QTabWidget>(form, "DiasPages");
    child<QTabWidget>(form, "MainPages")->setCurrentWidget(slideTabs);
    auto* slideList = child<QTreeWidget>(form, "ImageBox");
    slideList->setFocus();
    QTest::keyClick(slideList, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(slideList->selectedItems().size(), kPhotos);
    child<QSpinBox>(form, "TransED")->setValue(200);
    child<QSpinBox>(form, "StopED")->setValue(300);
    for (int i = 0; i < kPhotos; ++i) {
        EXPECT_EQ(form.document().slide(uint32_t(i))->TransTime, 200) << i;
        EXPECT_EQ(form.document().slide(uint32_t(i))->PauseTime, 300) << i;
    }
    child<QWidget>(form, "SlidePreview")->grab(); // the preview of the first selected slide
    settled("Dias");

    // Slide 3 picked in the grid and mirrored on "Retuschieren".
    child<QTabWidget>(form, "MainPages")->setCurrentWidget(pictureTabs);
    pictureTabs->setCurrentWidget(reviewPage);
    QCoreApplication::processEvents();
    mouse(grid, QEvent::MouseButtonPress, layout.cellCorner(kRetouched) + QPoint(20, 20));
    mouse(grid, QEvent::MouseButtonRelease, layout.cellCorner(kRetouched) + QPoint(20, 20));
    ASSERT_EQ(form.ReviewIndex(), kRetouched + 1);
    auto* retouchPage = child<editor::RetouchPage>(form, "RetouchPage");
    pictureTabs->setCurrentWidget(retouchPage);
    QCoreApplication::processEvents();
    child<QAction>(*retouchPage, "Horizontalspiegeln1")->trigger();
    QCoreApplication::processEvents();
    raster::DibGuard retouchedExpected(mirrored(retouchedBefore.get()));
    EXPECT_TRUE(testutil::identical(show::FullPicture(*form.document().slide(kRetouched)).dib(),
                                    retouchedExpected.get()));
    settled("Retuschieren");

    // Slide 5 opened from the grid with a double-click; a filled red
    // rectangle drawn in Pictorion, and back to the show.
    pictureTabs->setCurrentWidget(reviewPage);
    QCoreApplication::processEvents();
    const QRect drawn(100, 100, 200, 150);
    {
        platform::DialogScript dialogs({[&](QDialog& dialog) {
            auto& pictorion = dynamic_cast<imageeditor::TDIBMainForm&>(dialog);
            EXPECT_TRUE(testutil::identical(pictorion.document().Image, editedBefore.get()));
            pictorion.toolButton(imageeditor::ToolButton::ShapeBtn)->click();
            pictorion.ToolPages->TypBox->setCurrentText(QStringLiteral("Rechteck"));
            pictorion.ToolPages->StilBox->setCurrentText(QStringLiteral("Gefüllt"));
            pictorion.document().setcol1(0x0000FF);
            QWidget* box = pictorion.MDIChild1->PaintBox1;
            mouse(box, QEvent::MouseButtonPress, drawn.topLeft());
            mouse(box, QEvent::MouseMove, drawn.center());
            mouse(box, QEvent::MouseMove, drawn.bottomRight());
            mouse(box, QEvent::MouseButtonRelease, drawn.bottomRight());
            pictorion.action(QStringLiteral("ZurckzuLumivox1"))->trigger();
            return int(QDialog::Accepted);
        }});
        const QPoint at = layout.cellCorner(kEdited) + QPoint(20, 20);
        mouse(grid, QEvent::MouseButtonPress, at);
        mouse(grid, QEvent::MouseButtonRelease, at);
        mouse(grid, QEvent::MouseButtonDblClick, at);
        ASSERT_EQ(dialogs.shown().size(), 1);
    }
    EXPECT_EQ(form.ReviewIndex(), kEdited + 1);
    EXPECT_EQ(raster::getpixel(show::FullPicture(*form.document().slide(kEdited)).dib(), drawn.center().x(),
                               drawn.center().y()),
              0x0000FFu);
    settled("Pictorion");

    // Played from "SlideShow" to its end, the clock in the test's hand:
    // every group's transition and pause, a tick each 50 ms of show time.
    auto* showTabs = child<QTabWidget>(form, "ShowPages");
    child<QTabWidget>(form, "MainPages")->setCurrentWidget(showTabs);
    showTabs->setCurrentWidget(child<QWidget>(form, "SlideShowPage"));
    child<QRadioButton>(form, "QuitCheck")->click();
    form.CreateStartupForms();
    show::TShowForm* showForm = form.ShowForm();
    ASSERT_TRUE(showForm);
    {
        platform::ManualClock clock(100000);
        std::vector<int> slidesShown;
        int ticks = 0;
        uint64_t mostWhilePlaying = 0;
        QTimer::singleShot(0, showForm, [&] {
            while (showForm->isVisible() && showForm->playback() && ticks < 4000) {
                clock.advance(50);
                // The store has the time between ticks a real show gives it.
                store.finishPrefetches();
                showForm->Timer1Timer();
                ++ticks;
                QCoreApplication::processEvents(); // the window closes after the last group
                if (showForm->isVisible() && showForm->playback() &&
                    (slidesShown.empty() || slidesShown.back() != showForm->playback()->CurrentIndex))
                    slidesShown.push_back(showForm->playback()->CurrentIndex);
                mostWhilePlaying = std::max(mostWhilePlaying, store.decodedBytes());
            }
        });
        child<QToolButton>(form, "GoBtn1")->click();
        EXPECT_FALSE(showForm->isVisible());
        ASSERT_EQ(slidesShown.size(), size_t(kPhotos));
        for (int i = 0; i < kPhotos; ++i)
            EXPECT_EQ(slidesShown[size_t(i)], i);
        EXPECT_LE(mostWhilePlaying, bound);
    }
    settled("SlideShow");

    // "Web FotoAlbum": every picture at full size into the album.
    {
        platform::MessageBoxScript boxes;
        platform::FileDialogScript dialogs;
        dialogs.choose(dir.filePath(QStringLiteral("album/index.htm")));
        showTabs->setCurrentWidget(child<QWidget>(form, "WebAlbumPage"));
        child<QToolButton>(form, "WebgoBtn")->click();
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
    }
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("album/pics"))).entryList(QDir::Files).size(), kPhotos);
    settled("Web FotoAlbum");

    // Slide 7 printed from the list of "Bilder hinzufügen" into a PDF.
    {
        QPrinter& printer = editor::ProgramPrinter();
        const QString pdf = dir.filePath(QStringLiteral("bild.pdf"));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(150);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFileName(pdf);
        child<QTabWidget>(form, "MainPages")->setCurrentWidget(pictureTabs);
        pictureTabs->setCurrentWidget(child<QWidget>(form, "AddPicturesPage"));
        auto* list = child<QListWidget>(form, "ImageList");
        list->clearSelection();
        list->setCurrentRow(6);
        list->item(6)->setSelected(true);
        platform::DialogScript dialogs{[](QDialog& d) {
            child<QPushButton>(d, "OkBtn")->click();
            return d.result();
        }};
        child<QPushButton>(form, "PrintBtn")->click();
        EXPECT_EQ(dialogs.shown(), QStringList{QStringLiteral("Bild drucken...")});
        EXPECT_GT(QFileInfo(pdf).size(), 10000);
        printer.setOutputFileName(QString());
    }
    settled("Drucken");

    // Saved with the file command, over the file it was opened from.
    child<QToolButton>(form, "SaveBtn")->click();
    settled("Speichern");
    EXPECT_LE(store.peakDecodedBytes(), bound);
    show::ClearSlides(form.document().Slides);

    // Read back: the two edits, and every other photo as its file came.
    show::ShowDocument reread;
    ASSERT_TRUE(show::OpenFile(reread, showPath));
    ASSERT_EQ(reread.Slides.Count(), uint32_t(kPhotos));
    for (int i = 0; i < kPhotos; ++i) {
        const show::TSlideRecord& slide = *reread.slide(uint32_t(i));
        EXPECT_EQ(slide.PauseTime, 300) << i;
        if (i == kRetouched || i == kEdited)
            continue;
        const auto kept = testutil::unchangedBytes(slide);
        ASSERT_TRUE(kept) << i;
        EXPECT_EQ(kept->Format, show::kShowPictureJpeg) << i;
        EXPECT_TRUE(QByteArray(reinterpret_cast<const char*>(kept->Bytes.data()), qsizetype(kept->Bytes.size())) ==
                    jpegs[size_t(i)])
            << "slide " << i + 1 << " was not saved with its own bytes";
    }
    {
        const show::PictureHold back = show::FullPicture(*reread.slide(kRetouched));
        ASSERT_TRUE(back);
        EXPECT_GE(psnr(back.dib(), retouchedExpected.get()), 30.0);
        EXPECT_LT(psnr(back.dib(), retouchedBefore.get()), psnr(back.dib(), retouchedExpected.get()) - 10);
    }
    {
        const show::PictureHold back = show::FullPicture(*reread.slide(kEdited));
        ASSERT_TRUE(back);
        ASSERT_EQ(raster::DibWidth(back.dib()), kW);
        // Inside the rectangle red, clear of the JPEG's softened edges;
        // outside it the photo.
        int wrongInside = 0, wrongOutside = 0;
        for (int y = 0; y < kH; y += 5)
            for (int x = 0; x < kW; x += 5) {
                const uint32_t got = raster::getpixel(back.dib(), x, y);
                const uint32_t want = drawn.adjusted(8, 8, -8, -8).contains(x, y)
                                          ? 0x0000FFu
                                          : raster::getpixel(editedBefore.get(), x, y);
                if (drawn.adjusted(-8, -8, 8, 8).contains(x, y) && !drawn.adjusted(8, 8, -8, -8).contains(x, y))
                    continue;
                int worst = 0;
                for (int shift : {0, 8, 16})
                    worst = std::max(worst, std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)));
                (drawn.contains(x, y) ? wrongInside : wrongOutside) += worst > 40 ? 1 : 0;
            }
        EXPECT_EQ(wrongInside, 0);
        EXPECT_LT(wrongOutside, 50);
    }
    show::ClearSlides(reread.Slides);
}

// Pictures of a hundred megapixels go through the whole program: added to
// a show, played, exported as a video and printed. A file that claims more
// than the library reads is refused before any memory is taken for it.

#include "export/printlayout.h"
#include "raster/codec.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "show/slide.h"
#include "tests/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The picture: a red, green, blue and white quarter, so that a picture
// shown turned, mirrored or cut shows it.
constexpr int kWidth = 12500;
constexpr int kHeight = 8000; // 100 megapixels
constexpr uint32_t kQuarters[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}; // 0x00BBGGRR

raster::TDibRecord quarteredPicture(int width, int height)
{
    raster::TDibRecord dib;
    raster::newdib(&dib, width, height, 24, nullptr, 0);
    if (!dib.Bits)
        return dib;
    for (int t = 0; t < height; ++t) {
        uint8_t* row = raster::DibRow(dib, t);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = kQuarters[(t < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            row[3 * x] = uint8_t(c >> 16);
            row[3 * x + 1] = uint8_t(c >> 8);
            row[3 * x + 2] = uint8_t(c);
        }
    }
    return dib;
}

bool near(uint32_t rgb, uint32_t expected, int tolerance = 24)
{
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((rgb >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

// What a program run did, with the most memory it held at once.
struct ToolPeak {
    int status = -1;
    long peakKb = 0;
    QString err;
};

// Runs lumivox-tool and measures its peak resident memory (wait4).
ToolPeak runMeasured(const QStringList& args, const QString& errFile)
{
    std::vector<std::string> strings{LUMIVOX_TOOL};
    for (const QString& a : args)
        strings.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err = errFile.toStdString();
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ToolPeak run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
            run.status = WEXITSTATUS(status);
            run.peakKb = usage.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    run.err = QString::fromUtf8(testutil::readFile(errFile));
    return run;
}

// The four quarters' colours of the picture found at box in an RGB image.
void expectQuarters(const testutil::Rgb& image, const QRect& box, const char* where)
{
    const auto at = [&](int x, int y) {
        const uint8_t* p = image.pixels.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 3;
        return platform::RGB(p[0], p[1], p[2]);
    };
    const int xs[2] = {box.left() + box.width() / 4, box.left() + box.width() * 3 / 4};
    const int ys[2] = {box.top() + box.height() / 4, box.top() + box.height() * 3 / 4};
    for (int q = 0; q < 4; ++q) {
        const uint32_t got = at(xs[q % 2], ys[q / 2]);
        EXPECT_TRUE(near(got, kQuarters[q])) << where << ": quarter " << q << " is " << std::hex << got;
    }
}

// The bounding box of the pixels that are not black.
QRect pictureBox(const testutil::Rgb& image)
{
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixels.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 3;
            if (p[0] + p[1] + p[2] > 96) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

testutil::Rgb fromDib(const raster::TDibRecord& dib)
{
    testutil::Rgb rgb;
    rgb.width = raster::DibWidth(dib);
    rgb.height = raster::DibHeight(dib);
    rgb.pixels = testutil::rgbPixels(dib);
    return rgb;
}

// A JPEG fixture whose frame header claims width x height pixels.
QByteArray jpegClaiming(const char* fixture, int width, int height)
{
    QByteArray bytes = testutil::readFile(testutil::sourcePath(QString::fromLatin1(fixture)));
    for (int i = 2; i + 9 < bytes.size();) {
        const auto marker = uint8_t(bytes[i + 1]);
        const int length = (uint8_t(bytes[i + 2]) << 8) | uint8_t(bytes[i + 3]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            bytes[i + 5] = char(height >> 8);
            bytes[i + 6] = char(height & 0xFF);
            bytes[i + 7] = char(width >> 8);
            bytes[i + 8] = char(width & 0xFF);
            return bytes;
        }
        i += 2 + length;
    }
    return {};
}

} // namespace

TEST(BigPictures, AHundredMegapixelPhotoIsAddedPlayedExportedAndPrinted)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("panorama.jpg"));
    const QString showFile = dir.filePath(QStringLiteral("show.sli"));
    {
        raster::DibGuard picture(quarteredPicture(kWidth, kHeight));
        ASSERT_TRUE(picture);
        raster::SetJPEGQual(80);
        ASSERT_EQ(raster::SaveDib(picture.get(), photo, raster::FormatJPG, nullptr), 1);
        raster::SetJPEGQual(75);
    }
    const qint64 fileKb = QFileInfo(photo).size() / 1024;
    const long copyKb = long(kWidth) * kHeight * 3 / 1024;

    // Added: the show keeps the photo's bytes and one decoded copy.
    const ToolPeak add = runMeasured({"add", showFile, photo}, dir.filePath(QStringLiteral("add.err")));
    ASSERT_EQ(add.status, 0) << add.err.toStdString();
    // Opened again: one decoded copy per picture at a time, never two.
    const ToolPeak info = runMeasured({"info", showFile}, dir.filePath(QStringLiteral("info.err")));
    ASSERT_EQ(info.status, 0) << info.err.toStdString();
    // What the tool takes for a show of one tiny picture (its libraries,
    // and the sanitizers' shadow memory in such a build) is not the photo's.
    const QString tinyPhoto = dir.filePath(QStringLiteral("klein.jpg"));
    const QString tinyShow = dir.filePath(QStringLiteral("klein.sli"));
    {
        raster::DibGuard tiny(quarteredPicture(8, 8));
        ASSERT_EQ(raster::SaveDib(tiny.get(), tinyPhoto, raster::FormatJPG, nullptr), 1);
    }
    const ToolPeak tinyAdd = runMeasured({"add", tinyShow, tinyPhoto}, dir.filePath(QStringLiteral("kleinadd.err")));
    ASSERT_EQ(tinyAdd.status, 0) << tinyAdd.err.toStdString();
    const ToolPeak tinyInfo = runMeasured({"info", tinyShow}, dir.filePath(QStringLiteral("kleininfo.err")));
    ASSERT_EQ(tinyInfo.status, 0) << tinyInfo.err.toStdString();
    const long infoKb = info.peakKb - tinyInfo.peakKb;
    const long addKb = add.peakKb - tinyAdd.peakKb;
    EXPECT_LT(infoKb, 2 * copyKb + fileKb) << "peak " << infoKb << " KB for a copy of " << copyKb << " KB";
    EXPECT_LT(addKb, 2 * copyKb + 2 * fileKb) << "peak " << addKb << " KB for a copy of " << copyKb << " KB";

    // Played: the slide as the show shows it on a 1024 x 768 screen.
    const QString frame = dir.filePath(QStringLiteral("frame.bmp"));
    const testutil::ToolRun render =
        testutil::runTool({"render", showFile, frame, "--slide", "0", "--at", "100000", "--size", "1024x768"});
    ASSERT_EQ(render.status, 0) << render.err.toStdString();
    {
        raster::DibGuard shown;
        raster::OpenDib(shown.out(), frame, raster::FormatAuto, nullptr);
        ASSERT_TRUE(shown);
        const testutil::Rgb rgb = fromDib(shown.get());
        const QRect box = pictureBox(rgb);
        EXPECT_EQ(box.width(), 1024);
        EXPECT_NEAR(box.height(), 1024 * kHeight / kWidth, 2);
        expectQuarters(rgb, box, "played");
    }

    // Exported as an AVI video at 1024 x 768: its last frame shows the photo.
    const QString avi = dir.filePath(QStringLiteral("show.avi"));
    const testutil::ToolRun exported =
        testutil::runTool({"export-avi", showFile, avi, "--size", "1024x768", "--fps", "2"});
    ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
    if (!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-sseof", "-1", "-i", avi, "-frames:v", "1", "-f",
                                                "rawvideo", "-pix_fmt", "rgb24", "-"});
        ASSERT_TRUE(ffmpeg.waitForFinished(120000));
        const QByteArray raw = ffmpeg.readAllStandardOutput();
        ASSERT_EQ(raw.size(), 1024 * 768 * 3);
        testutil::Rgb rgb;
        rgb.width = 1024;
        rgb.height = 768;
        rgb.pixels.assign(raw.begin(), raw.end());
        expectQuarters(rgb, pictureBox(rgb), "exported");
    }

    // Printed to a PDF, on a page filled as far as the aspect allows.
    show::ShowDocument doc;
    ASSERT_TRUE(show::OpenFile(doc, showFile));
    ASSERT_EQ(doc.Slides.Count(), 1u);
    const show::PictureHold pictureHold = show::FullPicture(*doc.slide(0));
    const raster::TDibRecord& picture = pictureHold.dib();
    ASSERT_EQ(raster::DibWidth(picture), kWidth);
    ASSERT_EQ(raster::DibHeight(picture), kHeight);
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageOrientation(QPageLayout::Landscape);
        EXPECT_EQ(exports::PrintPicture(picture, printer, exports::PrintOptions{}, QStringLiteral("Panorama")),
                  exports::PrintOutcome::Printed);
    }
    show::ClearSlides(doc.Slides);
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        testutil::Rgb page;
        ASSERT_TRUE(testutil::readWith(QStringLiteral("pdftoppm"), {"-r", "30", pdf}, page));
        // The page is white around the picture: look for what is not white.
        for (size_t i = 0; i < page.pixels.size(); i += 3) {
            if (page.pixels[i] > 250 && page.pixels[i + 1] > 250 && page.pixels[i + 2] > 250)
                page.pixels[i] = page.pixels[i + 1] = page.pixels[i + 2] = 0;
        }
        const QRect box = pictureBox(page);
        ASSERT_FALSE(box.isEmpty());
        // The white quarter was made black above with the page: the box
        // still spans the coloured three.
        EXPECT_NEAR(double(box.width()) / box.height(), double(kWidth) / kHeight, 0.05);
        const auto at = [&](int x, int y) {
            const uint8_t* p = page.pixels.data() + (size_t(y) * size_t(page.width) + size_t(x)) * 3;
            return platform::RGB(p[0], p[1], p[2]);
        };
        EXPECT_TRUE(near(at(box.left() + box.width() / 4, box.top() + box.height() / 4), kQuarters[0]));
        EXPECT_TRUE(near(at(box.left() + box.width() * 3 / 4, box.top() + box.height() / 4), kQuarters[1]));
        EXPECT_TRUE(near(at(box.left() + box.width() / 4, box.top() + box.height() * 3 / 4), kQuarters[2]));
    }
}

TEST(BigPictures, AFileClaimingMoreThanTheLimitIsRefusedBeforeItTakesMemory)
{
    QTemporaryDir dir;
    struct Case {
        const char* fixture;
        int width, height;
    };
    // 40000 x 40000: 1.6 gigapixels, also with an orientation to be turned
    // (the turn must not start on it). 15000 x 14000: 210 megapixels, each
    // side within the dimension limit.
    const Case cases[] = {
        {"tests/fixtures/jpeg/baseline.jpg", 40000, 40000},
        {"tests/fixtures/orientation/o6.jpg", 40000, 40000},
        {"tests/fixtures/jpeg/baseline.jpg", 15000, 14000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fixture << ": " << c.width << " x " << c.height);
        const QByteArray bytes = jpegClaiming(c.fixture, c.width, c.height);
        ASSERT_FALSE(bytes.isEmpty());
        raster::DibGuard out;
        EXPECT_EQ(raster::decodeImage(raster::Bytes(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                    size_t(bytes.size())),
                                      raster::FormatAuto, out),
                  raster::ImageError::TooLarge);

        const QString file = dir.filePath(QStringLiteral("huge.jpg"));
        testutil::writeFile(file, bytes);
        const QString showFile = dir.filePath(QStringLiteral("huge.sli"));
        const ToolPeak add = runMeasured({"add", showFile, file}, dir.filePath(QStringLiteral("add.err")));
        EXPECT_NE(add.status, 0);
        EXPECT_TRUE(add.err.contains(QStringLiteral(
            "Fehler: Das Bild ist zu groß! Bilder mit bis zu 200 Megapixeln (Breite und Höhe bis 65535 Pixel) "
            "können gelesen werden.")))
            << add.err.toStdString();
        EXPECT_LT(add.peakKb, 2L * 1024 * 1024) << "peak " << add.peakKb << " KB";
        QFile::remove(showFile);
    }
}

// Where a printed picture goes on the page and in the print dialog's
// preview, the width and height percentages kept in the picture's
// proportion, and the page itself: printed to PDF and rendered back, so
// the picture is found where the page shows it, not where we computed it.

#include "export/printlayout.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <QFile>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using exports::PrintOptions;

namespace {

PrintOptions fullPage(bool keepAspect, bool centred)
{
    PrintOptions o;
    o.fullPage = true;
    o.keepAspect = keepAspect;
    o.centred = centred;
    return o;
}

PrintOptions userDefined(int width, int height, bool centred, bool keepAspect = true)
{
    PrintOptions o;
    o.fullPage = false;
    o.widthPercent = width;
    o.heightPercent = height;
    o.keepAspect = keepAspect;
    o.centred = centred;
    return o;
}

struct RectCase {
    const char* name;
    QSize page;
    QSize picture;
    PrintOptions options;
    QRect expected;
};

} // namespace

TEST(PrintLayout, PrintRectOnThePage)
{
    const QSize a4(4960, 7016), a4Landscape(7016, 4960);
    const RectCase cases[] = {
        // A landscape photo at full page width, its height kept in proportion.
        {"photo, full page, aspect, centred", a4, {3000, 2000}, fullPage(true, true), {0, 1855, 4960, 3306}},
        {"photo, full page, aspect, top left", a4, {3000, 2000}, fullPage(true, false), {0, 0, 4960, 3306}},
        {"photo, full page, stretched", a4, {3000, 2000}, fullPage(false, true), {0, 0, 4960, 7016}},
        // Too tall at full width: full height instead.
        {"portrait photo, full page, aspect", a4, {2000, 3000}, fullPage(true, true), {141, 0, 4677, 7016}},
        {"photo on a landscape page", a4Landscape, {3000, 2000}, fullPage(true, true), {0, 141, 7016, 4677}},
        // Percentages of the page, whatever the picture's own proportion
        // and the aspect option.
        {"50 x 50 %, landscape photo", a4, {3000, 2000}, userDefined(50, 50, true), {1240, 1754, 2480, 3508}},
        {"50 x 50 %, portrait photo", a4, {2000, 3000}, userDefined(50, 50, true, false), {1240, 1754, 2480, 3508}},
        {"100 x 100 %, top left", a4, {3000, 2000}, userDefined(100, 100, false), {0, 0, 4960, 7016}},
        // Halves go to the even neighbour: 2480.5 down, 3501.5 up.
        {"halves to even", {4961, 7003}, {10, 10}, userDefined(50, 50, false), {0, 0, 2480, 3502}},
        {"1 %", a4, {10, 10}, userDefined(1, 1, true), {2455, 3473, 50, 70}},
        // Products beyond 32 bits.
        {"large page and picture", {30000, 40000}, {100000, 99999}, fullPage(true, true), {0, 5000, 30000, 29999}},
        {"picture without pixels", a4, {0, 0}, fullPage(true, true), {}},
        {"page without extent", {0, 7016}, {3000, 2000}, userDefined(50, 50, true), {}},
    };
    for (const RectCase& c : cases)
        EXPECT_EQ(exports::PrintRect(c.page, c.picture, c.options), c.expected) << c.name;
}

TEST(PrintLayout, PreviewShowsThePageAndThePictureOnIt)
{
    const QSize a4(4960, 7016), a4Landscape(7016, 4960);
    // The page: its longer side 190, centred in the box.
    EXPECT_EQ(exports::PreviewPageRect(a4), QRect(28, 0, 134, 190));
    EXPECT_EQ(exports::PreviewPageRect(a4Landscape), QRect(0, 28, 190, 134));
    EXPECT_EQ(exports::PreviewPageRect({500, 500}), QRect(0, 0, 190, 190));
    EXPECT_EQ(exports::PreviewPageRect({0, 500}), QRect());

    const RectCase cases[] = {
        {"photo, full page, aspect", a4, {3000, 2000}, fullPage(true, true), {28, 50, 134, 89}},
        {"photo, full page, top left", a4, {3000, 2000}, fullPage(true, false), {28, 0, 134, 89}},
        {"photo, stretched", a4, {3000, 2000}, fullPage(false, true), {28, 0, 134, 190}},
        {"portrait photo, landscape page", a4Landscape, {2000, 3000}, fullPage(true, true), {50, 28, 89, 134}},
        {"50 x 50 %", a4, {3000, 2000}, userDefined(50, 50, true), {61, 47, 67, 95}},
        {"50 x 50 %, top left", a4, {3000, 2000}, userDefined(50, 50, false), {28, 0, 67, 95}},
        // 100.5 and 47.5 both go to the even neighbour.
        {"75 x 25 %", a4, {3000, 2000}, userDefined(75, 25, false), {28, 0, 100, 48}},
        {"picture without pixels", a4, {0, 0}, fullPage(true, true), {}},
    };
    for (const RectCase& c : cases)
        EXPECT_EQ(exports::PreviewPictureRect(c.page, c.picture, c.options), c.expected) << c.name;
}

TEST(PrintLayout, LinkedPercentagesKeepThePictureProportion)
{
    struct Case {
        const char* name;
        bool fromWidth;
        int width, height;
        QSize page, picture;
        int expectedWidth, expectedHeight;
    };
    const QSize a4(4960, 7016), a4Landscape(7016, 4960);
    const Case cases[] = {
        // 2000/3000 * 50 * 4960/7016 = 23.57, cut.
        {"width 50, photo on portrait page", true, 50, 50, a4, {3000, 2000}, 50, 23},
        {"height 23, photo on portrait page", false, 50, 23, a4, {3000, 2000}, 48, 23},
        // 212 would be needed: height 100, and the width brought back to 47.
        {"width 100, portrait photo on landscape page", true, 100, 50, a4Landscape, {2000, 3000}, 47, 100},
        {"height 100, photo on portrait page", false, 50, 100, a4, {3000, 2000}, 100, 47},
        // Below 1: the height stays at 1 and the width follows it (1000, kept at 100).
        {"width 50, strip on square page", true, 50, 50, {500, 500}, {1000, 1}, 100, 1},
        {"no picture", true, 70, 20, a4, {0, 0}, 70, 20},
        {"no page", false, 70, 20, {0, 0}, {3000, 2000}, 70, 20},
    };
    for (const Case& c : cases) {
        const exports::Percentages p = c.fromWidth ? exports::LinkFromWidth(c.width, c.height, c.page, c.picture)
                                                   : exports::LinkFromHeight(c.width, c.height, c.page, c.picture);
        EXPECT_EQ(p.width, c.expectedWidth) << c.name;
        EXPECT_EQ(p.height, c.expectedHeight) << c.name;
    }
}

namespace {

// A4 as the PDF printer has it (595 x 842 points) at 600 dots per inch.
constexpr int kPageWidth = 4958;
constexpr int kPageHeight = 7017;

void setUpPdf(QPrinter& printer, const QString& file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setOutputFileName(file);
}

// Black with a grey top-left quarter, so a turned or mirrored print shows.
raster::TDibRecord markedPicture(int width, int height)
{
    raster::TDibRecord picture = testutil::solidImage(width, height, 0x000000);
    raster::recht_filled(picture, 0, 0, width / 2 - 1, height / 2 - 1, 0x808080);
    return picture;
}

struct Found {
    QRect box; // the dark pixels' bounding box
    int topLeftGrey = -1;
    int bottomRightGrey = -1;
};

// Renders the PDF's one page at 600 dpi in grey and finds the picture on
// the white page.
bool findPicture(const QString& pdf, Found& found)
{
    testutil::Rgb page;
    if (!testutil::readWith(QStringLiteral("pdftoppm"), {"-r", "600", "-gray", pdf}, page))
        return false;
    int left = page.width, right = -1, top = page.height, bottom = -1;
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* row = page.pixels.data() + size_t(y) * size_t(page.width) * 3;
        for (int x = 0; x < page.width; ++x) {
            if (row[3 * x] < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return true;
    found.box = QRect(QPoint(left, top), QPoint(right, bottom));
    const auto grey = [&](int x, int y) { return int(page.pixels[(size_t(y) * size_t(page.width) + size_t(x)) * 3]); };
    found.topLeftGrey = grey(left + found.box.width() / 4, top + found.box.height() / 4);
    found.bottomRightGrey = grey(left + found.box.width() * 3 / 4, top + found.box.height() * 3 / 4);
    return true;
}

} // namespace

TEST(PrintLayout, PrintedPdfPlacesThePicture)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    struct Case {
        const char* name;
        QSize picture;
        PrintOptions options;
        QRect expected;
    };
    const Case cases[] = {
        // A landscape photo on a portrait page goes at full page width:
        // 4958 x 4958*2000/3000, centred at (7017 - 3305) / 2.
        {"photo, full page, aspect", {3000, 2000}, fullPage(true, true), {0, 1856, 4958, 3305}},
        // Half the page each way, rounded to even (3508.5 -> 3508).
        {"portrait photo, 50 x 50 %", {2000, 3000}, userDefined(50, 50, true), {1239, 1754, 2479, 3508}},
        {"photo, 50 x 50 %, top left", {3000, 2000}, userDefined(50, 50, false), {0, 0, 2479, 3508}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString pdf = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_') + ".pdf");
        raster::DibGuard picture(markedPicture(c.picture.width(), c.picture.height()));
        {
            QPrinter printer(QPrinter::HighResolution);
            setUpPdf(printer, pdf);
            ASSERT_EQ(printer.width(), kPageWidth);
            ASSERT_EQ(printer.height(), kPageHeight);
            ASSERT_EQ(exports::PrintPicture(picture.get(), printer, c.options, QStringLiteral("Lumivox Bild")),
                      exports::PrintOutcome::Printed)
                << c.name;
        }
        Found found;
        ASSERT_TRUE(findPicture(pdf, found)) << c.name;
        // Edges within a dot of the page's own rounding.
        EXPECT_NEAR(found.box.left(), c.expected.left(), 1) << c.name;
        EXPECT_NEAR(found.box.top(), c.expected.top(), 1) << c.name;
        EXPECT_NEAR(found.box.right(), c.expected.right(), 1) << c.name;
        EXPECT_NEAR(found.box.bottom(), c.expected.bottom(), 1) << c.name;
        // Upright and not mirrored: the grey quarter is at the top left.
        EXPECT_NEAR(found.topLeftGrey, 128, 24) << c.name;
        EXPECT_LT(found.bottomRightGrey, 24) << c.name;
    }
}

TEST(PrintLayout, PrintReportsWhatItCouldNotDo)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // A picture without pixels starts nothing.
    setUpPdf(printer, dir.filePath("leer.pdf"));
    EXPECT_EQ(exports::PrintPicture(raster::TDibRecord{}, printer, PrintOptions{}, QStringLiteral("Lumivox Bild")),
              exports::PrintOutcome::NoPicture);
    EXPECT_FALSE(QFile::exists(dir.filePath("leer.pdf")));
    // A printer that cannot take the job is no success.
    raster::DibGuard picture(testutil::solidImage(30, 20, 0x0000FF));
    setUpPdf(printer, dir.filePath("fehlt/bild.pdf"));
    EXPECT_EQ(exports::PrintPicture(picture.get(), printer, PrintOptions{}, QStringLiteral("Lumivox Bild")),
              exports::PrintOutcome::NotStarted);
}
